// A whole message under the key of QXXCrypt_CreateSymKeyFromPassword, which takes the flags. The derived IV
// is used when `iv` is NULL. The result is a new block that ends in a zero byte, for qxxCrypt_free; a failure
// writes nothing.
#pragma once

#include <cstdint>

namespace vela {

int QXXCrypt_PasswordEncrypt(const char* password, const void* data, int length, const void* salt,
                             int saltLength, int iterations, const void* iv, int algorithm, int flags,
                             std::uint8_t** out, int* outLength);

/// Nothing authenticates the message: a wrong password mostly gives kDecryptionFailed, but may give noise.
int QXXCrypt_PasswordDecrypt(const char* password, const void* data, int length, const void* salt,
                             int saltLength, int iterations, const void* iv, int algorithm, int flags,
                             std::uint8_t** out, int* outLength);

}  // namespace vela
