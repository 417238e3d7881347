// RSA encryption with PKCS#1 v1.5 padding. A ciphertext has its most significant byte first.
#pragma once

#include "qxcapi/handle.h"

namespace vela {

/// The key's length in bytes; -1 when the provider cannot tell, and GetLastError says why.
int QXXCAPI_KeySize(const QXXCAPIHandle* hKey);

/// kBadArgument when the data leaves no room for the padding; kEncryptionFailed.
int QXXCAPI_PublicEncrypt(const QXXCAPIHandle* hKey, const void* data, int length, int reserved,
                          QXXCryptBlob* out);

/// A caller's buffer must be as long as the ciphertext; a zero byte follows the plaintext.
/// kUnusableKey for a CNG key that is not RSA; kDecryptionFailed.
int QXXCAPI_PrivateDecrypt(const QXXCAPIHandle* hKey, const void* data, int length, int reserved,
                           QXXCryptBlob* out);

}  // namespace vela
