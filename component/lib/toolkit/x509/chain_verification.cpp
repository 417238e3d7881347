#include "toolkit/x509/chain_verification.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "support/guard.h"
#include "toolkit/x509/cert_time.h"

namespace vela {
namespace {

struct ErrorResult {
    int error;
    int result;
};

constexpr ErrorResult kErrorResults[] = {
    {X509_V_OK, kOk},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, kIssuerNotFound},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, kIssuerNotFound},
    {X509_V_ERR_UNABLE_TO_GET_CRL, kNoCrl},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, kCertSignatureInvalid},
    {X509_V_ERR_CERT_NOT_YET_VALID, kCertNotYetValid},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, kCertNotYetValid},
    {X509_V_ERR_CERT_HAS_EXPIRED, kCertExpired},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, kCertExpired},
    {X509_V_ERR_CRL_NOT_YET_VALID, kCrlNotYetValid},
    {X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD, kCrlNotYetValid},
    {X509_V_ERR_CRL_HAS_EXPIRED, kCrlExpired},
    {X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD, kCrlExpired},
    {X509_V_ERR_CRL_SIGNATURE_FAILURE, kCrlSignatureInvalid},
    {X509_V_ERR_CERT_REVOKED, kCertRevoked},
    {X509_V_ERR_CERT_UNTRUSTED, kCertNotTrusted},
    {X509_V_ERR_CERT_REJECTED, kCertNotTrusted},
    {X509_V_ERR_KEYUSAGE_NO_CERTSIGN, kKeyUsageNotAllowed},
    {X509_V_ERR_INVALID_PURPOSE, kKeyUsageNotAllowed},
};

/// One step of a chain. The root is its own issuer.
struct Link {
    X509* issuer;
    X509* cert;
    int depth;
};

/// Nothing when the chain is verified at the current time.
std::optional<std::int64_t> checkTimeOf(const X509_STORE_CTX* context) {
    const auto* options = static_cast<const ChainOptions*>(X509_STORE_CTX_get_app_data(context));
    return options->checkTime > 0 ? std::optional{options->checkTime} : std::nullopt;
}

int checkSignatureAndPeriod(X509_STORE_CTX* context, const Link& link) {
    EVP_PKEY* key = X509_get0_pubkey(link.issuer);
    if (!key) return X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY;
    if (X509_verify(link.cert, key) <= 0) return X509_V_ERR_CERT_SIGNATURE_FAILURE;

    const std::int64_t time = checkTimeOf(context).value_or(currentMoment());
    const auto notBefore = momentOf(X509_get0_notBefore(link.cert));
    if (!notBefore) return X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
    if (*notBefore > time) return X509_V_ERR_CERT_NOT_YET_VALID;
    const auto notAfter = momentOf(X509_get0_notAfter(link.cert));
    if (!notAfter) return X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
    return *notAfter < time ? X509_V_ERR_CERT_HAS_EXPIRED : X509_V_OK;
}

int checkRevocationToo(X509_STORE_CTX* context, const Link& link) {
    if (const int error = checkSignatureAndPeriod(context, link); error != X509_V_OK) return error;
    CrlPtr crl;
    int error = qxxCrypt_GetCRL(X509_STORE_CTX_get0_store(context), link.issuer, link.cert, crl);
    if (error == X509_V_OK) error = checkAgainstCrl(crl.get(), link.issuer, link.cert, checkTimeOf(context));
    // Above the end entity a CRL may be missing, or be one of other certificates; but one that is there to be
    // used must be usable, for whatever reason, as OpenSSL's check of every CRL of the chain has it.
    return link.depth > 0 && error == X509_V_ERR_UNABLE_TO_GET_CRL ? X509_V_OK : error;
}

/// The final pass, from the root down: 1, or 0 with the error in the context. OpenSSL runs it only on a chain
/// that ends at a self-signed certificate of the store.
int checkLinks(X509_STORE_CTX* context, int (*check)(X509_STORE_CTX*, const Link&)) {
    const STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
    const int root = sk_X509_num(chain) - 1;
    for (int depth = root; depth >= 0; --depth) {
        const Link link{sk_X509_value(chain, std::min(depth + 1, root)), sk_X509_value(chain, depth), depth};
        const int error = guardedOr(X509_V_ERR_OUT_OF_MEM, [&] { return check(context, link); });
        if (error == X509_V_OK) continue;
        X509_STORE_CTX_set_error(context, error);
        return 0;
    }
    return 1;
}

int qxxCrypt_VerifyChainNoCRL(X509_STORE_CTX* context) {
    return checkLinks(context, checkSignatureAndPeriod);
}

int qxxCrypt_VerifyChainWithCRL(X509_STORE_CTX* context) {
    return checkLinks(context, checkRevocationToo);
}

/// Overrules no finding of OpenSSL's, but tells an issuer's wrong key usage from its not being a CA at all.
int qxxCrypt_DefaultVerifyCallback(int ok, X509_STORE_CTX* context) {
    if (!ok && X509_STORE_CTX_get_error(context) == X509_V_ERR_INVALID_CA &&
        !(X509_get_key_usage(X509_STORE_CTX_get_current_cert(context)) & KU_KEY_CERT_SIGN))
        X509_STORE_CTX_set_error(context, X509_V_ERR_KEYUSAGE_NO_CERTSIGN);
    return ok;
}

}  // namespace

int verifyChain(X509_STORE* store, X509* cert, const ChainOptions& options) {
    const StoreContextPtr context = newStoreContext(store, cert, options.untrusted);
    if (!X509_STORE_CTX_set_app_data(context.get(), const_cast<ChainOptions*>(&options)))
        throw std::bad_alloc{};
    if (options.purpose && !X509_STORE_CTX_set_purpose(context.get(), options.purpose))
        throw std::invalid_argument{"purpose"};
    X509_STORE_CTX_set_verify_cb(context.get(), qxxCrypt_DefaultVerifyCallback);
    X509_STORE_CTX_set_verify(context.get(),
                              options.withCrls ? qxxCrypt_VerifyChainWithCRL : qxxCrypt_VerifyChainNoCRL);
    if (options.checkTime > 0) {
        // OpenSSL's copy of the time only chooses among issuers of one name.
        const auto time = std::min<std::int64_t>(options.checkTime, std::numeric_limits<std::time_t>::max());
        X509_STORE_CTX_set_time(context.get(), 0, static_cast<std::time_t>(time));
    }
    if (X509_verify_cert(context.get()) > 0) return X509_V_OK;
    const int error = X509_STORE_CTX_get_error(context.get());
    return error == X509_V_OK ? X509_V_ERR_UNSPECIFIED : error;
}

int resultOfVerifyError(int error) {
    const int reason = error - kRevokedForReason;
    if (reason >= 0 && reason <= CRL_REASON_REMOVE_FROM_CRL) return kCertRevoked + reason;
    const auto* entry = std::ranges::find(kErrorResults, error, &ErrorResult::error);
    return entry == std::end(kErrorResults) ? kCallFailed : entry->result;
}

int QXXCrypt_VerifyCertChain(const QXXCryptHandle* hCert, const QXXCryptHandle* hStore, int flags,
                             int checkTime) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        X509_STORE* store = nullptr;
        QX_TRY(unwrap(hStore, "hStore", store));
        const ChainOptions options{.withCrls = (flags & kVerifyWithCrls) != 0, .checkTime = checkTime};
        return resultOfVerifyError(verifyChain(store, cert, options));
    });
}

}  // namespace vela
