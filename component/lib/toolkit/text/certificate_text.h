// The readers of a certificate that is given as text. Each fails as the decoder does, or as the reader of
// handles that it names. A text result is a new block for qxxCrypt_free.
#pragma once

namespace vela {

/// qxxCrypt_CertGetExtensionText.
int QXXCrypt_CertTextGetExtension(const char* certText, int kind, char** out);

/// QXXCrypt_CertGetSignatureAlgorithm.
int QXXCrypt_CertTextGetSignatureAlgorithm(const char* certText, int flags, char** out);

/// QXXCrypt_CertGetSubject and QXXCrypt_CertGetIssuer.
int QXXCrypt_CertTextGetSubject(const char* certText, int flags, char** out);
int QXXCrypt_CertTextGetIssuer(const char* certText, int flags, char** out);

/// QXXCrypt_CertGetNotBefore, QXXCrypt_CertGetNotAfter and QXXCrypt_CertGetVersion, into the caller's buffer.
int QXXCrypt_CertTextGetNotBefore(const char* certText, int flags, char* out);
int QXXCrypt_CertTextGetNotAfter(const char* certText, int flags, char* out);
int QXXCrypt_CertTextGetVersion(const char* certText, int flags, char* out);

/// QXXCrypt_CertGetSerialNumber, in upper-case hex.
int QXXCrypt_CertTextGetSerialNumber(const char* certText, int reserved, char** out);

/// qxxCrypt_KeySize of the public key.
int QXXCrypt_CertTextGetKeySize(const char* certText, int reserved, int* size);

/// QXXCrypt_HashToHex of the bytes in the text, which are not checked to be a certificate.
int QXXCrypt_CertTextGetDigest(const char* certText, int flags, char** out);

}  // namespace vela
