/*
 * Decrypts CMS envelopes and single RSA blocks with the private key that matches the chosen
 * encryption certificate. Both entry points open a local context through openForDecryption, find
 * the key by the certificate, and let the context's destructor end the session on every path.
 */
#include "control/flows/decryption.h"

#include "control/flows/matched_key.h"
#include "control/flows/token_session.h"
#include "pkcs11/key_bridge.h"
#include "pkcs11/key_operations.h"
#include "toolkit/core/pem.h"

namespace vela {
namespace {

/// Enough for a key of 4096 bits.
constexpr CK_ULONG kClearBlockCapacity = 513;

// The certificate is chosen before the login, so a card without a usable one never leads to a PIN
// dialog. Success here is what lets the helpers below dereference chosen().
int openForDecryption(QXXVELA_CONTEXT& context, const Pin& pin, int flags) {
    QX_TRY(QXXVELA_Init(context));
    QX_TRY(QXXVELA_GetCertKUEncrypt(context.session, flags, context.choice));
    return QXXVELA_InitLogin(context, pin, flags);
}

int internalFindMatchedKeyAndDecrypt(QXXVELA_CONTEXT& context, std::string_view envelope, OwnedBlob& out) {
    HandlePtr hCert;
    QXXP11_Object key;
    QX_TRY(internalFindMatchedKey(context.session, *context.choice.chosen(), hCert, key));
    return QXXP11Crypt_XDecrypt(&context.session, hCert.get(), &key, envelope.data(), lengthOf(envelope), 0,
                                &out);
}

int internalFindMatchedKeyAndRSADecrypt(QXXVELA_CONTEXT& context, std::string_view block, SecretBytes& out) {
    QXXP11_Object key;
    QX_TRY(readMatchedKey(context.session, *context.choice.chosen(), key));
    OwnedBlob cipher;
    QX_TRY(decodeAnyPem(block, cipher));

    SecretBytes clear(kClearBlockCapacity);
    // Capacity on the way in, length of the clear text on the way out.
    CK_ULONG length = kClearBlockCapacity;
    QX_TRY(
        QXXP11_Decrypt(&context.session, &key, cipher.data, cipher.length, clear.data(), &length, nullptr));
    // Without this test, resize would lengthen the buffer and pass off bytes that the module never
    // wrote as clear text.
    if (length > kClearBlockCapacity) return kDecryptionFailed;
    clear.resize(length);
    out = std::move(clear);
    return kOk;
}

}  // namespace

int QXVELA_Decrypt(std::string_view envelope, const Pin& pin, int flags, OwnedBlob& out) {
    // Tested before the card is touched, so the user is not asked for a PIN in vain.
    if (envelope.empty()) return kBadArgument;
    QXXVELA_CONTEXT context;
    QX_TRY(openForDecryption(context, pin, flags));
    return internalFindMatchedKeyAndDecrypt(context, envelope, out);
}

int QXVELA_RSADecrypt(std::string_view block, const Pin& pin, int flags, SecretBytes& out) {
    if (block.empty()) return kBadArgument;
    QXXVELA_CONTEXT context;
    QX_TRY(openForDecryption(context, pin, flags));
    return internalFindMatchedKeyAndRSADecrypt(context, block, out);
}

}  // namespace vela
