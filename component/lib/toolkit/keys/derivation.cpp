/*
 * Derives key and IV bytes from a password with PBKDF1 or PBKDF2, and key bytes from a shared
 * secret with a one-step hash KDF. The callers of derive check their arguments and describe them
 * in an OSSL_PARAM array, which derive hands to the OpenSSL KDF fetched by name. The array only
 * points at the caller's bytes and at locals, so these must live until derive returns.
 */
#include "toolkit/keys/derivation.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <span>

#include "support/guard.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/hash.h"

namespace vela {
namespace {

constexpr int kLengthOfText = -1;
constexpr int kLongestConcatenationPart = 1 << 30;

OSSL_PARAM bytesParameter(const char* name, ByteView bytes) {
    // OpenSSL takes a NULL pointer for a missing value, not for an empty one.
    const void* data = bytes.empty() ? "" : textOf(bytes).data();
    return OSSL_PARAM_construct_octet_string(name, const_cast<void*>(data), bytes.size());
}

OSSL_PARAM digestParameter(const EVP_MD* digest) {
    return OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST,
                                            const_cast<char*>(EVP_MD_get0_name(digest)), 0);
}

bool derive(const char* algorithm, const OSSL_PARAM* parameters, std::span<std::uint8_t> out) {
    // A request for no bytes counts as success and does not reach OpenSSL.
    if (out.empty()) return true;
    QXXCrypt_Init();
    const Owned<EVP_KDF, EVP_KDF_free> kdf{EVP_KDF_fetch(nullptr, algorithm, nullptr)};
    const Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> context{EVP_KDF_CTX_new(kdf.get())};
    // A failed fetch leaves kdf null, for which EVP_KDF_CTX_new returns NULL, so testing the
    // context covers both failures.
    return context && EVP_KDF_derive(context.get(), out.data(), out.size(), parameters) == 1;
}

int deriveFromPassword(const char* algorithm, const EVP_MD* digest, const char* password, int passwordLength,
                       const void* salt, int saltLength, int iterations, std::uint8_t* key, int keyLength,
                       std::uint8_t* iv, int ivLength) {
    return guarded([&] {
        if (!isRange(password, passwordLength) || !isRange(salt, saltLength) || !isRange(key, keyLength) ||
            !isRange(iv, ivLength)) {
            return kBadArgument;
        }
        int rounds = std::max(iterations, 1);
        // The value 1 turns off the minimum salt length, iteration count and key length that
        // OpenSSL's PBKDF2 can otherwise enforce. PBKDF1 does not know the parameter and ignores
        // it.
        int withoutLowerBounds = 1;
        const OSSL_PARAM parameters[] = {
            digestParameter(digest),
            bytesParameter(OSSL_KDF_PARAM_PASSWORD, bytesOf(password, passwordLength)),
            bytesParameter(OSSL_KDF_PARAM_SALT, bytesOf(salt, saltLength)),
            OSSL_PARAM_construct_int(OSSL_KDF_PARAM_ITER, &rounds),
            OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &withoutLowerBounds),
            OSSL_PARAM_construct_end(),
        };
        // One run yields both parts. For lengths 32 and 16 it makes 48 bytes, of which 0 to 31
        // become the key and 32 to 47 the IV. The cast comes before the addition, so the sum
        // cannot overflow an int. When the derivation fails, the caller's buffers are still
        // untouched.
        SecretBytes material(static_cast<std::size_t>(keyLength) + ivLength);
        if (!derive(algorithm, parameters, material)) return kCallFailed;
        std::copy_n(material.begin(), keyLength, key);
        std::copy_n(material.begin() + keyLength, ivLength, iv);
        return kOk;
    });
}

}  // namespace

int qxxCrypt_DeriveKeyIV(const char* password, int passwordLength, const void* salt, int saltLength,
                         int iterations, int flags, std::uint8_t* key, int keyLength, std::uint8_t* iv,
                         int ivLength) {
    return guarded([&] {
        const int length = passwordLength == kLengthOfText ? lengthOf(textOf(password)) : passwordLength;
        // Flags of 0x120 mean PBKDF1 with hash id 0, which is SHA-1; the 0x20 lies outside both
        // masks and is ignored. 0x300 matches no derivation and is refused.
        const int derivation = flags & kDeriveMask;
        if (derivation == kDeriveDefault || derivation == kDerivePbkdf2) {
            return qxxCrypt_PBKDF2Derive(password, length, salt, saltLength, iterations, key, keyLength, iv,
                                         ivLength);
        }
        const HashAlgorithm* hash = hashById(flags);
        if (derivation != kDerivePbkdf1 || !hash) return kBadArgument;
        return qxxCrypt_PBKDF1Derive(hash->digest(), password, length, salt, saltLength, iterations, key,
                                     keyLength, iv, ivLength);
    });
}

int qxxCrypt_PBKDF1Derive(const EVP_MD* digest, const char* password, int passwordLength, const void* salt,
                          int saltLength, int iterations, std::uint8_t* key, int keyLength, std::uint8_t* iv,
                          int ivLength) {
    // PBKDF1 cannot yield more than one digest. With the 20 bytes of SHA-1, 16 + 4 pass and 16 + 8
    // fail. The sum is taken in 64 bits so that two large lengths cannot overflow.
    if (!digest || std::int64_t{keyLength} + ivLength > EVP_MD_get_size(digest)) return kBadArgument;
    return deriveFromPassword(OSSL_KDF_NAME_PBKDF1, digest, password, passwordLength, salt, saltLength,
                              iterations, key, keyLength, iv, ivLength);
}

int qxxCrypt_PBKDF2Derive(const char* password, int passwordLength, const void* salt, int saltLength,
                          int iterations, std::uint8_t* key, int keyLength, std::uint8_t* iv, int ivLength) {
    return deriveFromPassword(OSSL_KDF_NAME_PBKDF2, EVP_sha1(), password, passwordLength, salt, saltLength,
                              iterations, key, keyLength, iv, ivLength);
}

int qxxECDH_KDF_NIST(std::uint8_t* out, int outLength, const void* secret, int secretLength,
                     const void* sharedInfo, int sharedInfoLength, const EVP_MD* digest) {
    return guardedOr(false, [&] {
        // The digest has to be tested before digestParameter asks for its name. The limit applies
        // to each length by itself, not to their sum.
        if (!digest || !isRange(out, outLength) || !isRange(secret, secretLength) ||
            !isRange(sharedInfo, sharedInfoLength) ||
            std::max({outLength, secretLength, sharedInfoLength}) > kLongestConcatenationPart) {
            return false;
        }
        const OSSL_PARAM parameters[] = {
            digestParameter(digest),
            bytesParameter(OSSL_KDF_PARAM_SECRET, bytesOf(secret, secretLength)),
            bytesParameter(OSSL_KDF_PARAM_INFO, bytesOf(sharedInfo, sharedInfoLength)),
            OSSL_PARAM_construct_end(),
        };
        // Given a digest and no MAC, SSKDF hashes a counter, the secret and the shared info for
        // each block. With SHA-256, 48 bytes take two blocks, the second cut to 16.
        return derive(OSSL_KDF_NAME_SSKDF, parameters, {out, static_cast<std::size_t>(outLength)});
    });
}

}  // namespace vela
