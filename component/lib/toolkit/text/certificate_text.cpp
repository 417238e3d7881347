/*
 * Lets callers who hold a certificate as text read it without managing a handle. Most functions
 * pass the matching handle reader to readFromText, which decodes the text, calls the reader and
 * frees the temporary certificate. The serial number and key size need a further step, so they
 * pass a lambda instead. The digest works on the decoded bytes and makes no certificate object.
 */
#include "toolkit/text/certificate_text.h"

#include "support/hex.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/text/from_text.h"
#include "toolkit/text/signature_text.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/extension_text.h"

namespace vela {

int QXXCrypt_CertTextGetExtension(const char* certText, int kind, char** out) {
    return readFromText(kHandleCertificate, certText, qxxCrypt_CertGetExtensionText, kind, out);
}

int QXXCrypt_CertTextGetSignatureAlgorithm(const char* certText, int flags, char** out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetSignatureAlgorithm, flags, out);
}

int QXXCrypt_CertTextGetSubject(const char* certText, int flags, char** out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetSubject, flags, out);
}

int QXXCrypt_CertTextGetIssuer(const char* certText, int flags, char** out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetIssuer, flags, out);
}

int QXXCrypt_CertTextGetNotBefore(const char* certText, int flags, char* out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetNotBefore, flags, out);
}

int QXXCrypt_CertTextGetNotAfter(const char* certText, int flags, char* out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetNotAfter, flags, out);
}

int QXXCrypt_CertTextGetVersion(const char* certText, int flags, char* out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetVersion, flags, out);
}

int QXXCrypt_CertTextGetSerialNumber(const char* certText, int reserved, char** out) {
    // Tested before decoding, as the lambda writes through `out` without a check of its own.
    if (!out) return kBadArgument;
    return readFromText(kHandleCertificate, certText, [&](const QXXCryptHandle* cert) {
        // The raw serial is a temporary that is freed on return; the caller gets the hex, two
        // digits a byte, so the bytes 01 AB become 01AB.
        OwnedBlob serial;
        QX_TRY(QXXCrypt_CertGetSerialNumber(cert, reserved, &serial));
        return writeText(out, hexEncode(serial.bytes()));
    });
}

int QXXCrypt_CertTextGetKeySize(const char* certText, int /*reserved*/, int* size) {
    if (!size) return kBadArgument;
    return readFromText(kHandleCertificate, certText, [&](const QXXCryptHandle* cert) {
        // The public key is a handle of its own, released when the lambda ends. `size` is written
        // only once the key was obtained, and counts bytes: 256 for a 2048-bit RSA key.
        HandlePtr key;
        QX_TRY(QXXCrypt_CertGetPublicKey(cert, outPtr(key)));
        *size = qxxCrypt_KeySize(key.get());
        return kOk;
    });
}

int QXXCrypt_CertTextGetDigest(const char* certText, int flags, char** out) {
    return guarded([&] {
        OwnedBlob der;
        QX_TRY(QXXCrypt_PEMDecode(certText, lengthOf(textOf(certText)), &der, "CERTIFICATE"));
        return QXXCrypt_HashToHex(der.data, der.length, flags, out);
    });
}

}  // namespace vela
