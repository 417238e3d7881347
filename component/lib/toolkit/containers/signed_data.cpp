/*
 * Makes PKCS#7 signed data in three ways: by signing with a key handle, by wrapping a finished
 * signer info, or by placing a signature value made elsewhere. Each way starts from newSignedData,
 * adds the signer and the certificates, and wraps the message only once it is complete. Until then
 * the owning pointer frees a half-built message on failure.
 */
#include "toolkit/containers/signed_data.h"

#include <tuple>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_signer.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/sign_flags.h"
#include "toolkit/x509/store.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

// prepareSignature has to come first, as it adds the signer that the final step signs for with the
// key's handle. After a failure `message` may hold an unfinished message, which the caller must
// not hand out.
int qxxCrypt_PKCS7Sign(const Signer& signer, ByteView content, int flags, int hashFlags, Pkcs7Ptr& message) {
    message = newSignedData(flags & kSignDetached);
    PKCS7_SIGNER_INFO* info = nullptr;
    QX_TRY(prepareSignature(message.get(), signer, flags, hashFlags, info));
    return qxxCrypt_PKCS7DataFinal(message.get(), signer.hKey, content);
}

}  // namespace

int QXXCrypt_Sign(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, const QXXCryptHandle* hStore,
                  const void* data, int length, int flags, int hashFlags, QXXCryptHandle** out) {
    return guarded([&] {
        Signer signer;
        QX_TRY(unwrapSigner(hCert, hKey, signer));
        if (!isRange(data, length) || !out) return kBadArgument;
        QXXCrypt_Init();

        // The store is unwrapped only in this case, so callers who don't ask for the chain may
        // pass any `hStore`. Leaving out all certificates overrides the wish for a chain.
        if ((flags & kSignAddChain) && !(flags & kSignNoCertificates)) {
            X509_STORE* store = nullptr;
            QX_TRY(unwrap(hStore, "hStore", store));
            QX_TRY(findIssuers(store, signer));
        }
        Pkcs7Ptr message;
        const int result = qxxCrypt_PKCS7Sign(signer, bytesOf(data, length), flags, hashFlags, message);
        if (result == kOk) return wrap(std::move(message), out);
        QX_DEBUG("PKCS7_sign %d '%s'", lastErrorReason(), lastErrorText().c_str());
        qxxCrypt_GetLastError();
        return result;
    });
}

int QXXCrypt_ComposeSignature(const QXXCryptHandle* hCert, const QXXCryptHandle* hSignerInfo,
                              int /*reserved*/, QXXCryptHandle** out) {
    return withObjects<X509, PKCS7_SIGNER_INFO>(
        hCert, "hCert", hSignerInfo, "hDigest", [&](X509* cert, PKCS7_SIGNER_INFO* info) {
            if (!out) return kBadArgument;

            // The message takes over the signer info it is given, while the handle keeps its own,
            // so a copy goes in.
            SignerInfoPtr copy = copyOf(info);
            if (!copy) return kMalformedData;
            Pkcs7Ptr message = newSignedData(true);
            // PKCS7_add_certificate takes its own reference to the certificate, so the caller's
            // handle is unaffected.
            if (!PKCS7_add_certificate(message.get(), cert) || !PKCS7_add_signer(message.get(), copy.get()))
                return kCallFailed;
            // PKCS7_add_signer has taken the copy without a new reference. Keeping it here as well
            // would free it twice; releasing it before the call succeeded would leak it.
            std::ignore = copy.release();
            return wrap(std::move(message), out);
        });
}

int qxxCrypt_GeneratePKCS7WithHandle(const void* signature, int signatureLength, const QXXCryptHandle* hCert,
                                     const void* data, int length, int flags, int hashFlags,
                                     QXXCryptHandle** out) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        const HashAlgorithm* hash = hashById(hashFlags);
        // A signature length of 0 or less must stop here, as ASN1_STRING_set reads a negative
        // length as a request to measure a C string. The hash is dereferenced below, so an unknown
        // id has to be refused as well.
        if (!signature || signatureLength <= 0 || !isRange(data, length) || !hash || !out)
            return kBadArgument;

        Pkcs7Ptr message = newSignedData(flags & kSignDetached);
        PKCS7_SIGNER_INFO* info = nullptr;
        QX_TRY(qxxCrypt_PKCS7AddSigner(message.get(), cert, *hash, info));
        // The bytes are copied, so the caller's buffer may go away afterwards. They are stored as
        // given, without a check against the certificate's key.
        if (!ASN1_STRING_set(info->enc_digest, signature, signatureLength)) return kOutOfMemory;
        if (!(flags & kSignNoCertificates) && !PKCS7_add_certificate(message.get(), cert))
            return kOutOfMemory;
        QX_TRY(placeContent(message.get(), bytesOf(data, length)));
        return wrap(std::move(message), out);
    });
}

int qxxCrypt_GeneratePKCS7WithCertText(const void* signature, int signatureLength, const char* certText,
                                       int certTextLength, const void* data, int length, int flags,
                                       int hashFlags, QXXCryptHandle** out) {
    return guarded([&] {
        QXXCrypt_Init();
        HandlePtr cert;
        // The decoded certificate lives until this function returns. If the message includes it,
        // the message holds its own reference.
        QX_TRY(
            qxxCrypt_ASN1_CertMethod()->decode(outPtr(cert), certText, certTextLength, kDecodeText, nullptr));
        return qxxCrypt_GeneratePKCS7WithHandle(signature, signatureLength, cert.get(), data, length, flags,
                                                hashFlags, out);
    });
}

}  // namespace vela
