// Between private keys, PKCS#8, and PKCS#8 under a password. What OpenSSL refuses gives kCallFailed.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

int QXXCrypt_PKCS8InfoToPrivateKey(const QXXCryptHandle* hP8Info, int reserved, QXXCryptHandle** out);
int QXXCrypt_PrivateKeyToPKCS8Info(const QXXCryptHandle* hKey, int reserved, QXXCryptHandle** out);

/// With pbeWithSHA1AndDES-CBC. Without a salt, a random one is used.
int QXXCrypt_PKCS8Encrypt(const QXXCryptHandle* hP8Info, const char* password, const void* salt,
                          int saltLength, int iterations, int reserved, QXXCryptHandle** out);

/// Opens any scheme that OpenSSL knows. kDecryptionFailed for a wrong password or damaged data.
int QXXCrypt_PKCS8Decrypt(const QXXCryptHandle* hP8, const char* password, int reserved,
                          QXXCryptHandle** out);

}  // namespace vela
