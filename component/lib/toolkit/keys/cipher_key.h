// Symmetric keys as handles, and the choice of their cipher.
#pragma once

#include <openssl/evp.h>

#include "toolkit/core/cipher_context.h"
#include "toolkit/core/handle.h"

namespace vela {

enum QXXCryptSymAlg : int {
    kCipherDefault = 0,  ///< DES.
    kCipherDes = 1,
    kCipherTripleDes = 2,  ///< A key of 16 bytes is used as K1, K2, K1.
    kCipherUnsupported = 3,
    kCipherRc4 = 4,
    kCipherAes128 = 5,
    kCipherAes192 = 6,
    kCipherAes256 = 7,
};

/// At most one of these. DES and triple DES ignore GCM and CTR, and RC4 has no mode.
enum QXXCryptSymMode : int {
    kModeDefault = 0,  ///< CBC.
    kModeEcb = 0x10,
    kModeCbc = 0x20,  ///< The IV must be as long as the cipher's.
    kModeGcm = 0x80,
    kModeCtr = 0x100,
};

inline constexpr int kDesKeySize = 8;

template <>
struct HandleTraits<QXXCryptCipherContext> : HeldAs<kHandleCipher> {};

/// kNotSupported for kCipherUnsupported; kBadArgument for an unknown algorithm or several modes.
int chooseCipher(int algorithm, int mode, const EVP_CIPHER*& cipher);

/// The key must be as long as the cipher's, and the IV at most 32 bytes, else kBadArgument. A short or
/// missing IV is filled up with zeros, except in GCM, which takes it as it is.
int QXXCrypt_CreateSymKey(int algorithm, const void* key, int keyLength, const void* iv, int ivLength,
                          int mode, QXXCryptHandle** out);

/// The flags are kModeEcb or kModeCbc, and those of qxxCrypt_DeriveKeyIV, which makes the key and the IV.
int QXXCrypt_CreateSymKeyFromPassword(int algorithm, const char* password, const void* salt, int saltLength,
                                      int iterations, int flags, QXXCryptHandle** out);

}  // namespace vela
