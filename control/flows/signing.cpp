/*
 * Signs data with the key that matches the chosen signing certificate, either in a one-off session
 * or in one that the caller keeps. Both ways open through QXVELA_SignInit and share
 * internalFindMatchedKeyAndSign. A kept session runs from QXVELA_SignInit, with
 * QXVELA_SignInitLogin when the login was put off, through any number of QXVELA_SignUpdate calls
 * to QXVELA_SignFinal. The key is looked up anew for each signature; only the session and the
 * certificate choice are kept.
 */
#include "control/flows/signing.h"

#include "control/flows/flow_log.h"
#include "control/flows/matched_key.h"
#include "pkcs11/key_bridge.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kFlowLogSource;

/// Logs the beginning and the end of its scope.
class LoggedFlow {
public:
    explicit LoggedFlow(CallSite site = {}) : site_(site) { log("-----Begin-----"); }
    ~LoggedFlow() { log("-----End-----"); }

private:
    void log(const char* text) const { logAt(kLogDebug, LogTiming::kPlain, kLogSource, site_, "%s", text); }

    // Kept so that the end is logged with the same site as the beginning.
    CallSite site_;
};

int internalFindMatchedKeyAndSign(QXXVELA_CONTEXT& context, int flags, int hashFlag, ByteView data,
                                  Block<char>& out) {
    HandlePtr hCert;
    QXXP11_Object key;
    QX_TRY(internalFindMatchedKey(context.session, *context.choice.chosen(), hCert, key));
    return timed("QXXP11Crypt_XSignData", [&] {
        return QXXP11Crypt_XSignData(&context.session, hCert.get(), &key, data.data(), lengthOf(data), flags,
                                     hashFlag, outPtr(out));
    });
}

int internalFindMatchedKeyAndPureSign(QXXVELA_CONTEXT& context, int hashFlag, ByteView data,
                                      Block<char>& out) {
    HandlePtr hCert;
    HandlePtr hKey;
    // Going through a key handle brings in the check that key and certificate belong together,
    // before anything is signed.
    QX_TRY(internalFindMatchedKeyHandle(context.session, *context.choice.chosen(), hCert, hKey));
    return timed("QXXP11Crypt_XPureSign", [&] {
        return qxxP11Crypt_PureSignText(hKey.get(), data.data(), lengthOf(data), hashFlag, outPtr(out));
    });
}

}  // namespace

int QXVELA_Sign(ByteView data, const Pin& pin, int flags, int hashFlag, Block<char>& out) {
    if (data.empty()) return kBadArgument;
    // Declared before the context, hence destroyed after it: the end is logged once the session
    // has been closed.
    const LoggedFlow logged;
    QXXVELA_CONTEXT context;
    QX_TRY(QXVELA_SignInit(context, pin, flags));
    return internalFindMatchedKeyAndSign(context, flags, hashFlag, data, out);
}

int QXVELA_PureSign(ByteView data, const Pin& pin, int flags, int hashFlag, Block<char>& out) {
    if (data.empty()) return kBadArgument;
    const LoggedFlow logged;
    QXXVELA_CONTEXT context;
    QX_TRY(QXVELA_SignInit(context, pin, flags));
    return internalFindMatchedKeyAndPureSign(context, hashFlag, data, out);
}

int QXVELA_SignInit(QXXVELA_CONTEXT& context, const Pin& pin, int flags) {
    const LoggedFlow logged;
    QX_TRY(QXXVELA_Init(context));
    QX_TRY(QXXVELA_GetCertKUSign(context.session, flags, context.choice));
    // The conditional covers the whole bit test: flags of 0x1010 have the 0x1000 bit, so the
    // result is kOk and the PIN is not used.
    return flags & kFlagNoLogin ? kOk : QXXVELA_InitLogin(context, pin, flags);
}

int QXVELA_SignInitLogin(QXXVELA_CONTEXT& context, const Pin& pin, int flags) {
    return QXXVELA_InitLogin(context, pin, flags);
}

int checkKeptSession(const QXXVELA_CONTEXT& context) {
    // The function table doubles as the sign that a session is open. It is tested first, so that
    // an empty context reports the missing module and not the missing certificate.
    if (!context.session.functions) return kP11NoModule;
    return context.choice.chosen() ? kOk : kNoUsableCertificate;
}

int QXVELA_SignUpdate(QXXVELA_CONTEXT& context, ByteView data, int flags, int hashFlag, Block<char>& out) {
    if (data.empty()) return kBadArgument;
    // Also guards the dereference of chosen() in the signing helper. It does not look at the
    // login: without one, the search for the key fails.
    QX_TRY(checkKeptSession(context));
    const int result = internalFindMatchedKeyAndSign(context, flags, hashFlag, data, out);
    QX_DEBUG("%d", result);
    return result;
}

int QXVELA_GetCachedCert(const QXXVELA_CONTEXT& context, OwnedBlob& out) {
    // No login is needed, as the certificate comes from the context and not from the card.
    QX_TRY(checkKeptSession(context));
    return certificateAsPem(*context.choice.chosen(), out);
}

int QXVELA_SignFinal(QXXVELA_CONTEXT& context) noexcept {
    return QXXVELA_Final(context);
}

}  // namespace vela
