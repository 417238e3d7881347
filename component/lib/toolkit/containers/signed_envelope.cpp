/*
 * Signs and then envelopes, or opens and then verifies, by chaining the public functions for each
 * half. The signed message passes between the halves in encoded form, and a failure in either half
 * ends the call with that half's code.
 */
#include "toolkit/containers/signed_envelope.h"

#include "support/guard.h"
#include "toolkit/containers/envelope.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/containers/pkcs7_verification.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/keys/sign_flags.h"

namespace vela {

int QXXCrypt_SignAndEnvelope(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey,
                             const QXXCryptHandle* hRecipientCert, const QXXCryptHandle* hStore,
                             const void* data, int length, int flags, int hashFlags, QXXCryptBlob* out) {
    return guarded([&] {
        // Only the signing step sees the cleared flags. The receiver has just the envelope, so the
        // content and the signer's certificate must travel inside it.
        const int signFlags = flags & ~(kSignDetached | kSignNoCertificates);
        HandlePtr signature;
        QX_TRY(QXXCrypt_Sign(hCert, hKey, hStore, data, length, signFlags, hashFlags, outPtr(signature)));
        OwnedBlob der;
        QX_TRY(signature->method->encode(signature.get(), &der, 0, nullptr));
        return QXXCrypt_EnvelopeEncrypt(&hRecipientCert, 1, der.data, der.length, flags, 0, out);
    });
}

int QXXCrypt_DecryptAndVerify(const QXXCryptHandle* hStore, const QXXCryptHandle* hCert,
                              const QXXCryptHandle* hKey, const void* der, int length, int /*reserved*/,
                              int flags, QXXCryptBlob* content, QXXCryptHandle** outSigner) {
    return guarded([&] {
        if (outSigner) *outSigner = nullptr;
        OwnedBlob opened;
        QX_TRY(QXXCrypt_Decrypt(hCert, hKey, der, length, 0, &opened));
        HandlePtr signature;
        QX_TRY(
            qxxCrypt_ASN1_PKCS7Method()->decode(outPtr(signature), opened.data, opened.length, 0, nullptr));
        HandlePtr signer;
        // NULL content means that the signed data must carry its own. Index 0 checks the first
        // signer only.
        QX_TRY(QXXCrypt_Verify(hStore, signature.get(), nullptr, 0, nullptr, 0, flags, 0, nullptr,
                               outPtr(signer)));
        // The content is handed out only after verification. The signer is released last, so a
        // failure here frees it and leaves `outSigner` NULL.
        QX_TRY(QXXCrypt_PKCS7GetContent(signature.get(), content));
        if (outSigner) *outSigner = signer.release();
        return kOk;
    });
}

}  // namespace vela
