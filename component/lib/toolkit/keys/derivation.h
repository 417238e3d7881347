// Key material from a password or from a shared secret.
#pragma once

#include <openssl/evp.h>

#include <cstdint>

namespace vela {

// The flags that choose how a key is derived from a password.
inline constexpr int kDeriveDefault = 0;     ///< PBKDF2.
inline constexpr int kDerivePbkdf1 = 0x100;  ///< With the hash id in the low four bits.
inline constexpr int kDerivePbkdf2 = 0x200;
inline constexpr int kDeriveMask = 0xF00;

// These three derive `keyLength` + `ivLength` bytes, and split them. Fewer than one iteration count as one.

/// A `passwordLength` of -1 means that of the text. kBadArgument for an unknown derivation or hash.
int qxxCrypt_DeriveKeyIV(const char* password, int passwordLength, const void* salt, int saltLength,
                         int iterations, int flags, std::uint8_t* key, int keyLength, std::uint8_t* iv,
                         int ivLength);

/// kBadArgument when key and IV together are longer than a digest.
int qxxCrypt_PBKDF1Derive(const EVP_MD* digest, const char* password, int passwordLength, const void* salt,
                          int saltLength, int iterations, std::uint8_t* key, int keyLength, std::uint8_t* iv,
                          int ivLength);

/// With HMAC-SHA-1.
int qxxCrypt_PBKDF2Derive(const char* password, int passwordLength, const void* salt, int saltLength,
                          int iterations, std::uint8_t* key, int keyLength, std::uint8_t* iv, int ivLength);

/// The concatenation KDF of NIST SP 800-56A: 1, or 0 on failure. No length may exceed 2^30.
int qxxECDH_KDF_NIST(std::uint8_t* out, int outLength, const void* secret, int secretLength,
                     const void* sharedInfo, int sharedInfoLength, const EVP_MD* digest);

}  // namespace vela
