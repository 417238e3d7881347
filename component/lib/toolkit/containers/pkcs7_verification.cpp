/*
 * Checks one signer of a PKCS#7 message in a fixed order: find the signer's certificate, verify
 * its chain, check the signature, and only then write the content out. QXXCrypt_Verify turns
 * handles and flags into VerifyOptions, and qxxCrypt_PKCS7Verify runs the steps on them. A step
 * that fails queues a reason for OpenSSL and ends the run with a result code. The signer index
 * picks both the certificate and the signer info, so both must come from lists in the same order.
 */
#include "toolkit/containers/pkcs7_verification.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <new>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/containers/pkcs7_signer.h"
#include "toolkit/containers/pkcs7_streams.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

// Keeps the two reports of a failure together: the reason goes to OpenSSL's queue, the result back
// to the caller.
int rejection(int reason, int result) {
    ERR_raise(ERR_LIB_PKCS7, reason);
    return result;
}

// PKCS7_get0_signers gives a new list of borrowed certificates. Freeing the elements too would
// drop references that the list doesn't hold.
void freeListAlone(STACK_OF(X509) * list) {
    sk_X509_free(list);
}

// On success `cert` is borrowed from the message or from `extraCerts`, so it outlives the list but
// not those owners.
int findSigner(PKCS7* message, const VerifyOptions& options, X509*& cert) {
    if (sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(message)) <= 0)
        return rejection(PKCS7_R_NO_SIGNATURES_ON_DATA, kNotSignedData);
    const Owned<STACK_OF(X509), freeListAlone> signers{PKCS7_get0_signers(message, options.extraCerts, 0)};
    if (!signers) return rejection(PKCS7_R_UNABLE_TO_FIND_CERTIFICATE, kSignerNotFound);
    // The list has one entry for each signer info, in the same order. sk_X509_value gives NULL for
    // a negative or too large index, so with one signer, index 1 ends in kIndexOutOfRange.
    cert = sk_X509_value(signers.get(), options.signerIndex);
    if (!cert) return rejection(PKCS7_R_NO_SIGNERS, kIndexOutOfRange);
    if (qxxCrypt_MatchSubjectPattern(cert, options.subjectPattern, 0) != kPatternMatches)
        return rejection(X509_V_ERR_CERT_UNTRUSTED, kCertNotTrusted);
    return kOk;
}

int checkChain(const PKCS7* message, X509* cert, const VerifyOptions& options) {
    // Without a store of the caller's, an empty one stands in, so that verifyChain gets a store in
    // either case. It is freed on return, while the caller's store is left alone.
    const StorePtr emptyStore{options.store ? nullptr : X509_STORE_new()};
    if (!options.store && !emptyStore) throw std::bad_alloc{};
    // A copy, because the options are const and the purpose and the untrusted certificates are set
    // here.
    ChainOptions chain = options.chain;
    // As OpenSSL's own verification of S/MIME has it: the key usages must allow signing.
    chain.purpose = X509_PURPOSE_SMIME_SIGN;
    // The message's own certificates may help to build the chain, but they go in as untrusted
    // ones. PKCS7_NOCHAIN keeps them out.
    if (!(options.pkcs7Flags & PKCS7_NOCHAIN)) chain.untrusted = carriedCertificates(message);

    const int error = verifyChain(options.store ? options.store : emptyStore.get(), cert, chain);
    if (error == X509_V_OK) return kOk;
    ERR_raise_data(ERR_LIB_PKCS7, error, "Verify error:%s", X509_verify_cert_error_string(error));
    // A verify error can also be kRevokedForReason plus a CRL reason. The reason removeFromCRL,
    // which is 8, is reported as plain kCertRevoked; other errors go through resultOfVerifyError.
    return error == kRevokedForReason + CRL_REASON_REMOVE_FROM_CRL ? kCertRevoked
                                                                   : resultOfVerifyError(error);
}

bool isPss(const PKCS7_SIGNER_INFO* info) {
    return OBJ_obj2nid(info->digest_enc_alg->algorithm) == NID_rsassaPss;
}

/// Checks that the attributes hold the content's digest, which it then replaces by theirs.
int checkDigestAttribute(const PKCS7_SIGNER_INFO* info, const EVP_MD* hash, Bytes& digest) {
    // The attribute's type is checked here, as OpenSSL's own reader takes any value for an octet string.
    const ASN1_TYPE* stated = PKCS7_get_signed_attribute(info, NID_pkcs9_messageDigest);
    // Callers have always seen a PSS signature without it fail the call, as its reason maps to no verdict;
    // any other signature without it is judged invalid.
    if (!stated || stated->type != V_ASN1_OCTET_STRING)
        return rejection(PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST,
                         isPss(info) ? kCallFailed : kSignatureInvalid);
    // `digest` still holds the hash of the content here. The comparison covers length as well as
    // bytes, so an attribute of 20 bytes can't match a SHA-256 digest of 32.
    if (!std::ranges::equal(stringBytes(stated->value.octet_string), digest))
        return rejection(PKCS7_R_DIGEST_FAILURE, kSignatureInvalid);
    // With signed attributes, the signature covers their DER encoding and not the content. The
    // content stays bound through the digest attribute compared above, so that comparison has to
    // come before `digest` is overwritten.
    Bytes der;
    QX_TRY(encodeSignedAttributes(info, der));
    return hashBytes(hash, der, digest);
}

// `digest` must be already hashed, as EVP_PKEY_verify doesn't hash its input. A certificate whose
// key can't be read arrives as a NULL key and gives false.
bool isSignatureOf(const PKCS7_SIGNER_INFO* info, EVP_PKEY* key, const EVP_MD* hash, ByteView digest) {
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context{key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr};
    // The hash has to be set, so that the check covers which hash was signed and the length of the
    // digest.
    if (!context || EVP_PKEY_verify_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), hash) <= 0)
        return false;
    // Signers differ in the length of their salt, which the signature itself shows.
    if (isPss(info) && (EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PSS_PADDING) <= 0 ||
                        EVP_PKEY_CTX_set_rsa_pss_saltlen(context.get(), RSA_PSS_SALTLEN_AUTO) <= 0))
        return false;
    const ByteView signature = stringBytes(info->enc_digest);
    // EVP_PKEY_verify gives 0 for a mismatch and a negative value for an error, so only exactly 1
    // is success.
    return EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(), digest.size()) ==
           1;
}

// Hashes the content with the signer's digest algorithm, then checks the signature value. Without
// signed attributes the signature is over that digest; with them, checkDigestAttribute first swaps
// in the digest of the attributes.
int checkSignature(const PKCS7_SIGNER_INFO* info, const X509* cert, ByteView content) {
    const EVP_MD* hash = EVP_get_digestbyobj(info->digest_alg->algorithm);
    if (!hash) return rejection(PKCS7_R_UNKNOWN_DIGEST_TYPE, kCallFailed);
    Bytes digest;
    QX_TRY(hashBytes(hash, content, digest));
    if (sk_X509_ATTRIBUTE_num(info->auth_attr) > 0) QX_TRY(checkDigestAttribute(info, hash, digest));
    return isSignatureOf(info, X509_get0_pubkey(cert), hash, digest)
               ? kOk
               : rejection(PKCS7_R_SIGNATURE_FAILURE, kSignatureInvalid);
}

// Matches the pattern through the public certificate check, with the time left unchecked. The
// certificate's handle is needed only here and is freed on return.
int checkSubject(const QXXCryptHandle* hSignature, int signerIndex, const char* pattern) {
    HandlePtr cert;
    QX_TRY(QXXCrypt_PKCS7GetSignerCertificate(hSignature, signerIndex, outPtr(cert)));
    return QXXCrypt_ValidateCertificate(cert.get(), pattern, kTimeUnchecked);
}

/// Gives both outputs or neither.
int describeSigner(const QXXCryptHandle* hSignature, int index, QXXCryptHandle** outInfo,
                   QXXCryptHandle** outCert) {
    // The info is held back until the certificate has been fetched too. That is the last step that
    // can fail, so it may write to `outCert` directly.
    HandlePtr info;
    if (outInfo) QX_TRY(QXXCrypt_PKCS7GetSignerInfo(hSignature, index, outPtr(info)));
    if (outCert) QX_TRY(QXXCrypt_PKCS7GetSignerCertificate(hSignature, index, outCert));
    if (outInfo) *outInfo = info.release();
    return kOk;
}

}  // namespace

int qxxCrypt_PKCS7Verify(PKCS7* message, const VerifyOptions& options, BIO* contentOut) {
    if (!message) return rejection(PKCS7_R_INVALID_NULL_POINTER, kCallFailed);
    if (!PKCS7_type_is_signed(message)) return rejection(PKCS7_R_WRONG_CONTENT_TYPE, kCallFailed);
    // Presence counts here, not length: detached content of zero bytes is still content, and it
    // takes precedence over what the message carries.
    const auto content = options.detached ? options.detached : carriedContent(message);
    if (!content) return rejection(PKCS7_R_NO_CONTENT, kNoSignedContent);

    X509* cert = nullptr;
    QX_TRY(findSigner(message, options, cert));
    if (!(options.pkcs7Flags & PKCS7_NOVERIFY)) QX_TRY(checkChain(message, cert, options));
    // findSigner has already refused an index out of range, so this entry exists.
    const auto* info = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(message), options.signerIndex);
    if (!(options.pkcs7Flags & PKCS7_NOSIGS)) QX_TRY(checkSignature(info, cert, *content));
    // Reached only when the steps before it have passed, so the stream gets no byte of content
    // that was refused.
    return !contentOut || writeContent(*content, contentOut, options.pkcs7Flags) ? kOk : kCallFailed;
}

int QXXCrypt_Verify(const QXXCryptHandle* hStore, const QXXCryptHandle* hSignature, const void* content,
                    int length, const char* subjectPattern, int signerIndex, int flags,
                    std::int64_t checkTime, QXXCryptHandle** outSignerInfo, QXXCryptHandle** outSignerCert) {
    return guarded([&] {
        // Both outputs are cleared before the first step that can fail, so that an early return
        // leaves them NULL.
        if (outSignerInfo) *outSignerInfo = nullptr;
        if (outSignerCert) *outSignerCert = nullptr;
        QXXCrypt_Init();
        PKCS7* message = nullptr;
        VerifyOptions options;
        QX_TRY(unwrap(hSignature, "hSignature", message));
        if (hStore) QX_TRY(unwrap(hStore, "hStore", options.store));
        if (!isRange(content, length)) return kBadArgument;
        // The pattern is checked here, through handles, and not passed on in the options. A
        // subject that doesn't match is therefore reported before the signature is looked at.
        if (subjectPattern) QX_TRY(checkSubject(hSignature, signerIndex, subjectPattern));

        const ByteView given = bytesOf(content, length);
        options.signerIndex = signerIndex;
        // Without kSignDetached the given content isn't what gets verified; it is only compared
        // with the carried content further down.
        if (content && (flags & kSignDetached)) options.detached = given;
        options.chain = {.withCrls = (flags & kVerifyWithCrls) != 0, .checkTime = checkTime};
        // Either flag turns the chain check on. With flags of 0, PKCS7_NOVERIFY skips checkChain,
        // while the signature itself is still checked.
        if (!(flags & (kVerifyChain | kVerifyWithCrls))) options.pkcs7Flags = PKCS7_NOVERIFY;
        if (const int result = qxxCrypt_PKCS7Verify(message, options, nullptr); result != kOk) {
            const int reason = ERR_GET_REASON(qxxCrypt_GetLastError());
            QX_ERROR("VerifyPKCS7 Reason %d", reason);
            return result;
        }

        // Also when the given content was the one verified: the caller may go on to read the carried one.
        const auto carried = carriedContent(message);
        if (content && carried && !std::ranges::equal(*carried, given)) return kContentDiffers;
        return describeSigner(hSignature, signerIndex, outSignerInfo, outSignerCert);
    });
}

}  // namespace vela
