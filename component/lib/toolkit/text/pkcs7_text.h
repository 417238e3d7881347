// Signed and enveloped data as text. A text result is a new block for qxxCrypt_free.
#pragma once

#include <cstdint>

namespace vela {

/// QXXCrypt_EnvelopeEncrypt to one or more PEM certificates, or to one in bare base64; the result is base64
/// lines. kNotCertificate when other text follows them. kKeyUsageNotAllowed when a certificate states its key
/// usage and that lacks one of the bits of `requiredUsage`.
int QXXCrypt_EncryptByCerts(const char* certsText, const void* data, int length, int cipherId,
                            int requiredUsage, int digestFlags, char** out);

/// QXXCrypt_Decrypt of an envelope in bare base64, into a new block. The certificate may be NULL; one that is
/// given must allow `requiredUsage` likewise.
int QXXCrypt_DecryptByKeyText(const char* certText, const char* keyText, const char* keyPassword,
                              const char* envelopeText, int flags, int requiredUsage, std::uint8_t** out,
                              int* outLength);

/// QXXCrypt_SignatureGetAlgorithm of a message in PEM or bare base64.
int QXXCrypt_PKCS7TextGetSignatureAlgorithm(const char* pkcs7Text, int flags, int index, char** out);

/// QXXCrypt_PKCS7GetUserCertificate of such a message, as base64 lines.
int QXXCrypt_PKCS7TextGetUserCertificate(const char* pkcs7Text, char** out);

}  // namespace vela
