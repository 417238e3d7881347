// Signed and enveloped data as text. A text result is a new block for qxxCrypt_free.
#pragma once

namespace vela {

/// QXXCrypt_EnvelopeEncrypt to one or more PEM certificates, or to one in bare base64; the result is base64
/// lines. kNotCertificate when other text follows them. kKeyUsageNotAllowed when a certificate states its key
/// usage and that lacks one of the bits of `requiredUsage`.
int QXXCrypt_EncryptByCerts(const char* certsText, const void* data, int length, int cipherId,
                            int requiredUsage, int digestFlags, char** out);

/// QXXCrypt_SignatureGetAlgorithm of a message in PEM or bare base64.
int QXXCrypt_PKCS7TextGetSignatureAlgorithm(const char* pkcs7Text, int flags, int index, char** out);

}  // namespace vela
