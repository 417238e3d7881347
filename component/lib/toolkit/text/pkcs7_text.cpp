/*
 * Encrypts to certificates, decrypts envelopes and reads signed messages, with the objects given
 * as text. For encryption, the recipients are parsed and checked one by one before the envelope is
 * made; for decryption, the key, the optional certificate and the envelope are decoded first. The
 * two readers of signed messages leave the decoding to `readFromText`.
 */
#include "toolkit/text/pkcs7_text.h"

#include <vector>

#include "support/guard.h"
#include "support/text.h"
#include "toolkit/containers/envelope.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/core/coders.h"
#include "toolkit/core/pem.h"
#include "toolkit/text/from_text.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

/// Decodes the PEM block at the cursor; kNoPemBlock when none stands there.
int nextCertificate(const char*& cursor, const char* end, HandlePtr& cert) {
    // The DER is needed only while it is decoded, and is freed on return.
    OwnedBlob der;
    QX_TRY(qxxCrypt_PEMNextBlock(&cursor, end, "CERTIFICATE", &der.data, &der.length));
    return QXXCrypt_DecodeObject(outPtr(cert), kHandleCertificate, der.data, der.length, 0, nullptr);
}

// Takes a run of PEM certificates, or a single one in bare base64. With two blocks and then blank
// space, two passes add a certificate each, and the rest trims to nothing and gives kOk; with
// "abc" in place of the space it gives kNotCertificate. Empty text runs no pass and gives kOk with
// no recipients, which leaves that case to QXXCrypt_EnvelopeEncrypt.
int readRecipients(const char* text, int requiredUsage, std::vector<HandlePtr>& recipients) {
    const char* const end = text + textOf(text).size();
    for (const char* cursor = text; cursor != end;) {
        HandlePtr cert;
        int result = nextCertificate(cursor, end, cert);
        if (result == kNoPemBlock) {
            if (!recipients.empty()) return trim({cursor, end}).empty() ? kOk : kNotCertificate;
            // No certificate has been read yet, so the whole text is tried from its start. Its
            // result replaces kNoPemBlock, and moving the cursor to the end makes this the last
            // pass.
            result = decodeText(kHandleCertificate, text, cert);
            cursor = end;
        }
        QX_TRY(result);
        // One unfit certificate fails the whole call, before anything is encrypted to the others.
        QX_TRY(requireKeyUsage(cert.get(), requiredUsage));
        recipients.push_back(std::move(cert));
    }
    return kOk;
}

}  // namespace

int QXXCrypt_EncryptByCerts(const char* certsText, const void* data, int length, int cipherId,
                            int requiredUsage, int digestFlags, char** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        std::vector<HandlePtr> owners;
        QX_TRY(readRecipients(certsText, requiredUsage, owners));
        // These pointers are borrowed, so `owners` has to outlive the encryption.
        std::vector<const QXXCryptHandle*> recipients;
        for (const HandlePtr& owner : owners) recipients.push_back(owner.get());

        OwnedBlob der;
        QX_TRY(QXXCrypt_EnvelopeEncrypt(recipients.data(), lengthOf(recipients), data, length, cipherId,
                                        digestFlags, &der));
        OwnedBlob text;
        // The null label asks for base64 lines without armour.
        QX_TRY(QXXCrypt_PEMEncode(der.data, der.length, &text, nullptr));
        *out = text.releaseText();
        return kOk;
    });
}

int QXXCrypt_DecryptByKeyText(const char* certText, const char* keyText, const char* keyPassword,
                              const char* envelopeText, int flags, int requiredUsage, std::uint8_t** out,
                              int* outLength) {
    return guarded([&] {
        if (!envelopeText || !out || !outLength) return kBadArgument;
        HandlePtr key;
        QX_TRY(decodeText(kHandlePrivateKey, keyText, key, keyPassword));
        HandlePtr cert;
        QX_TRY(decodeTextIfGiven(kHandleCertificate, certText, cert));
        OwnedBlob der;
        QX_TRY(decodeBase64(envelopeText, der));
        // The check comes before the decryption, so no content is produced for a certificate that
        // does not allow the usage.
        if (cert) QX_TRY(requireKeyUsage(cert.get(), requiredUsage));

        OwnedBlob content;
        QX_TRY(QXXCrypt_Decrypt(cert.get(), key.get(), der.data, der.length, flags, &content));
        *outLength = content.length;
        *out = content.release().data;
        return kOk;
    });
}

int QXXCrypt_PKCS7TextGetSignatureAlgorithm(const char* pkcs7Text, int flags, int index, char** out) {
    // `readFromText` passes the decoded message as the first argument, and `flags`, `index` and
    // `out` after it.
    return readFromText(kHandlePkcs7, pkcs7Text, QXXCrypt_SignatureGetAlgorithm, flags, index, out);
}

int QXXCrypt_PKCS7TextGetUserCertificate(const char* pkcs7Text, char** out) {
    if (!out) return kBadArgument;
    return readFromText(kHandlePkcs7, pkcs7Text, [&](const QXXCryptHandle* message) {
        HandlePtr cert;
        QX_TRY(QXXCrypt_PKCS7GetUserCertificate(message, outPtr(cert)));
        return writeObjectText(cert, out);
    });
}

}  // namespace vela
