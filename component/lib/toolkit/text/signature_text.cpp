/*
 * Hashes, signs and verifies with certificates, keys and messages given as text. The functions
 * decode their texts into handles, call the toolkit function that does the work, and encode its
 * result where the caller wants text. A signature can also be put together from a certificate and
 * a signer info, and `compose` serves both functions that do so.
 */
#include "toolkit/text/signature_text.h"

#include "support/hex.h"
#include "toolkit/containers/pkcs7_verification.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/keys/hash.h"
#include "toolkit/text/from_text.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

// Both decoded handles are released on return; only `message` goes on to the caller.
int compose(const char* certText, const char* signerInfoText, int flags, HandlePtr& message) {
    HandlePtr cert;
    QX_TRY(decodeText(kHandleCertificate, certText, cert));
    HandlePtr signerInfo;
    QX_TRY(decodeText(kHandleSignerInfo, signerInfoText, signerInfo));
    return QXXCrypt_ComposeSignature(cert.get(), signerInfo.get(), flags, outPtr(message));
}

}  // namespace

int QXXCrypt_HashToHex(const void* data, int length, int flags, char** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        HandlePtr hash;
        QX_TRY(QXXCrypt_HashInit(outPtr(hash), flags));
        QX_TRY(QXXCrypt_HashUpdate(hash.get(), data, length));
        OwnedBlob digest;
        QX_TRY(finishHash(hash, digest));
        // Each byte becomes two digits, so a digest of 32 bytes gives 64 characters.
        return writeText(out, hexEncode(digest.bytes()));
    });
}

int QXXCrypt_SignByText(const char* certText, const char* keyText, const char* keyPassword,
                        const QXXCryptHandle* hStore, const void* data, int length, int flags,
                        int requiredUsage, int hashFlags, char** out) {
    return guarded([&] {
        if (!keyText || !data || !out) return kBadArgument;
        HandlePtr cert;
        QX_TRY(decodeText(kHandleCertificate, certText, cert));
        HandlePtr key;
        QX_TRY(decodeText(kHandlePrivateKey, keyText, key, keyPassword));
        // Checked ahead of the signing, so no signature is made with a certificate that does not
        // allow the usage.
        QX_TRY(requireKeyUsage(cert.get(), requiredUsage));
        HandlePtr message;
        QX_TRY(QXXCrypt_Sign(cert.get(), key.get(), hStore, data, length, flags, hashFlags, outPtr(message)));
        return writeObjectText(message, out);
    });
}

int QXXCrypt_VerifyByText(const QXXCryptHandle* hStore, const char* pkcs7Text, const void* data, int length,
                          const char* subjectPattern, int flags, int requiredUsage, int signerIndex,
                          std::int64_t checkTime, char** outSignerInfo, char** outSignerCert) {
    if (!data) return kBadArgument;
    return readFromText(kHandlePkcs7, pkcs7Text, [&](const QXXCryptHandle* message) {
        HandlePtr signerInfo;
        HandlePtr cert;
        // Both handles are requested even when the caller passes NULL for the outputs, because the
        // usage check below needs the signer's certificate.
        QX_TRY(QXXCrypt_Verify(hStore, message, data, length, subjectPattern, signerIndex, flags, checkTime,
                               outPtr(signerInfo), outPtr(cert)));
        // The certificate is known only once the verification has found it, so this check has to
        // follow. A good signature whose certificate lacks the usage still fails the call, with
        // neither text written.
        QX_TRY(requireKeyUsage(cert.get(), requiredUsage));
        OwnedBlob signerInfoText;
        // The signer info is encoded first but kept in `signerInfoText` until the certificate is
        // written too. If the certificate fails, the text is freed here and `*outSignerInfo` has
        // not been touched.
        if (outSignerInfo) QX_TRY(encodeText(signerInfo, signerInfoText));
        if (outSignerCert) QX_TRY(writeObjectText(cert, outSignerCert));
        if (outSignerInfo) *outSignerInfo = signerInfoText.releaseText();
        return kOk;
    });
}

int QXXCrypt_ComposeSignatureByText(const char* certText, const char* signerInfoText, int flags, char** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        HandlePtr message;
        QX_TRY(compose(certText, signerInfoText, flags, message));
        return writeObjectText(message, out);
    });
}

int QXXCrypt_ComposeAndVerifyByText(const QXXCryptHandle* hStore, const char* certText,
                                    const char* signerInfoText, const void* data, int length,
                                    const char* subjectPattern, int flags, QXXCryptHandle** outSignerInfo,
                                    QXXCryptHandle** outSignerCert) {
    return guarded([&] {
        HandlePtr message;
        QX_TRY(compose(certText, signerInfoText, flags, message));
        // The message was composed from a certificate and a signer info, without the content, so
        // the detached bit is added whatever the caller passed: flags of 0 become kSignDetached
        // alone. One signer info went in, hence index 0. The output pointers go straight through,
        // so the caller receives handles here and not text.
        return QXXCrypt_Verify(hStore, message.get(), data, length, subjectPattern, 0, flags | kSignDetached,
                               kTimeNow, outSignerInfo, outSignerCert);
    });
}

}  // namespace vela
