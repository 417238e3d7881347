// Hashing, signing and verifying with certificates, keys and messages that are given as PEM or bare base64.
// A text result is a new block for qxxCrypt_free; objects come as base64 lines. Each function fails as the
// decoder does, as requireKeyUsage does for `requiredUsage`, or as the function that it names.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"

namespace vela {

/// The digest by the hash id in `flags`, in upper-case hex.
int QXXCrypt_HashToHex(const void* data, int length, int flags, char** out);

/// QXXCrypt_Sign.
int QXXCrypt_SignByText(const char* certText, const char* keyText, const char* keyPassword,
                        const QXXCryptHandle* hStore, const void* data, int length, int flags,
                        int requiredUsage, int hashFlags, char** out);

/// QXXCrypt_Verify; the data must be given. Either output may be NULL.
int QXXCrypt_VerifyByText(const QXXCryptHandle* hStore, const char* pkcs7Text, const void* data, int length,
                          const char* subjectPattern, int flags, int requiredUsage, int signerIndex,
                          std::int64_t checkTime, char** outSignerInfo, char** outSignerCert);

/// QXXCrypt_ComposeSignature.
int QXXCrypt_ComposeSignatureByText(const char* certText, const char* signerInfoText, int flags, char** out);

/// The same, and then QXXCrypt_Verify of the result with `data` as its detached content.
int QXXCrypt_ComposeAndVerifyByText(const QXXCryptHandle* hStore, const char* certText,
                                    const char* signerInfoText, const void* data, int length,
                                    const char* subjectPattern, int flags, QXXCryptHandle** outSignerInfo,
                                    QXXCryptHandle** outSignerCert);

}  // namespace vela
