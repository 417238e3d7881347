/*
 * Converts between private key handles, clear PKCS#8 and PKCS#8 encrypted under a password. Each
 * function unwraps its input, checks the other arguments, lets OpenSSL build a new object and
 * wraps that in a new handle. The input handle isn't consumed, and an object that can't be wrapped
 * is freed by its owning pointer.
 */
#include "toolkit/containers/pkcs8_conversion.h"

#include <openssl/pkcs12.h>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/containers/pkcs8.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

}  // namespace

int QXXCrypt_PKCS8InfoToPrivateKey(const QXXCryptHandle* hP8Info, int /*reserved*/, QXXCryptHandle** out) {
    return withObject<PKCS8_PRIV_KEY_INFO>(hP8Info, "hP8Info", [&](PKCS8_PRIV_KEY_INFO* info) {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        // The new key is separate from `info`, so either handle may be freed first.
        KeyPtr key{EVP_PKCS82PKEY(info)};
        return key ? wrapPrivateKey(std::move(key), out) : kCallFailed;
    });
}

int QXXCrypt_PrivateKeyToPKCS8Info(const QXXCryptHandle* hKey, int /*reserved*/, QXXCryptHandle** out) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        // Asks for a private key by its handle kind, since a public key has nothing to put into
        // PKCS#8.
        QX_TRY(unwrapKey(hKey, "hKey", kHandlePrivateKey, key));
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        Pkcs8Ptr info{EVP_PKEY2PKCS8(key)};
        return info ? wrap(std::move(info), out) : kCallFailed;
    });
}

int QXXCrypt_PKCS8Encrypt(const QXXCryptHandle* hP8Info, const char* password, const void* salt,
                          int saltLength, int iterations, int /*reserved*/, QXXCryptHandle** out) {
    return withObject<PKCS8_PRIV_KEY_INFO>(hP8Info, "hP8Info", [&](PKCS8_PRIV_KEY_INFO* info) {
        if (!password || !out) return kBadArgument;
        QXXCrypt_Init();
        // An empty salt must be NULL: OpenSSL would read one of its default length from the pointer.
        const ByteView given = bytesOf(salt, saltLength);
        // With no cipher given, the NID alone selects the scheme. The cast is there because
        // OpenSSL's parameter isn't const, though the salt is only read. An iteration count of 0
        // or less makes OpenSSL use its default.
        EncryptedPkcs8Ptr encrypted{
            PKCS8_encrypt(NID_pbeWithSHA1AndDES_CBC, nullptr, password, lengthOf(textOf(password)),
                          const_cast<std::uint8_t*>(given.data()), lengthOf(given), iterations, info)};
        return encrypted ? wrap(std::move(encrypted), out) : kCallFailed;
    });
}

int QXXCrypt_PKCS8Decrypt(const QXXCryptHandle* hP8, const char* password, int /*reserved*/,
                          QXXCryptHandle** out) {
    return withObject<X509_SIG>(hP8, "hP8", [&](X509_SIG* encrypted) {
        if (!password || !out) return kBadArgument;
        QXXCrypt_Init();
        Pkcs8Ptr info{PKCS8_decrypt(encrypted, password, lengthOf(textOf(password)))};
        if (info) return wrap(std::move(info), out);

        const int reason = lastErrorReason();
        QX_DEBUG("PKCS8_decrypt %d '%s'", reason, lastErrorText().c_str());
        // About one wrong password in 256 leaves valid padding, and shows only when the garbage is decoded.
        const bool garbage = reason == PKCS12_R_PKCS12_CIPHERFINAL_ERROR || reason == PKCS12_R_DECODE_ERROR;
        // A wrong password and damaged data can't be told apart, so both give kDecryptionFailed.
        // Other reasons, such as a scheme that OpenSSL doesn't know, give kCallFailed.
        return garbage ? kDecryptionFailed : kCallFailed;
    });
}

}  // namespace vela
