/*
 * Encrypts or decrypts a whole message under a key derived from a password. The two public
 * functions differ only in the step they give to `transform`, which derives the key, runs the step
 * and hands out the result. Each step initialises the key handle for its direction before the
 * message goes through it.
 */
#include "toolkit/text/password_cipher.h"

#include "support/guard.h"
#include "toolkit/keys/cipher.h"

namespace vela {
namespace {

int encryptWith(QXXCryptHandle* hKey, const void* iv, ByteView message, OwnedBlob& out) {
    QX_TRY(QXXCrypt_EncryptInit(hKey, iv, nullptr, 0, 0));
    return encryptMessage(hKey, message, nullptr, 0, 0, out);
}

int decryptWith(QXXCryptHandle* hKey, const void* iv, ByteView ciphertext, OwnedBlob& out) {
    QX_TRY(QXXCrypt_DecryptInit(hKey, iv, nullptr, 0, nullptr, 0, 0));
    return decryptMessage(hKey, ciphertext, 0, out);
}

// `direction` has the exact type of `encryptWith`, so `decryptWith` must keep the same parameters
// and return type.
int transform(decltype(encryptWith)* direction, const char* password, const void* data, int length,
              const void* salt, int saltLength, int iterations, const void* iv, int algorithm, int flags,
              std::uint8_t** out, int* outLength) {
    return guarded([&] {
        if (!isRange(data, length) || !out || !outLength) return kBadArgument;
        HandlePtr key;
        // The key is derived from these arguments on every call, so a caller who decrypts has to
        // repeat the ones used to encrypt.
        QX_TRY(QXXCrypt_CreateSymKeyFromPassword(algorithm, password, salt, saltLength, iterations, flags,
                                                 outPtr(key)));
        OwnedBlob result;
        // This is the last step that can fail, so both outputs are written after it. The length is
        // read before `release` gives the block away.
        QX_TRY(direction(key.get(), iv, bytesOf(data, length), result));
        *outLength = result.length;
        *out = result.release().data;
        return kOk;
    });
}

}  // namespace

int QXXCrypt_PasswordEncrypt(const char* password, const void* data, int length, const void* salt,
                             int saltLength, int iterations, const void* iv, int algorithm, int flags,
                             std::uint8_t** out, int* outLength) {
    return transform(encryptWith, password, data, length, salt, saltLength, iterations, iv, algorithm, flags,
                     out, outLength);
}

int QXXCrypt_PasswordDecrypt(const char* password, const void* data, int length, const void* salt,
                             int saltLength, int iterations, const void* iv, int algorithm, int flags,
                             std::uint8_t** out, int* outLength) {
    return transform(decryptWith, password, data, length, salt, saltLength, iterations, iv, algorithm, flags,
                     out, outLength);
}

}  // namespace vela
