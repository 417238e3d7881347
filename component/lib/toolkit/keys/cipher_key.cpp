/*
 * Turns an algorithm id, a mode and either raw key bytes or a password into a cipher handle. Both
 * creators look the algorithm up in one table, which yields the OpenSSL cipher and the key and IV
 * sizes, then obtain key and IV and pack copies of them with an EVP context into the handle. The
 * context is only allocated here; it gets neither key nor cipher yet.
 */
#include "toolkit/keys/cipher_key.h"

#include <memory>

#include "support/guard.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/derivation.h"

namespace vela {
namespace {

constexpr int kLongestIv = 32;
constexpr int kBlockModes = kModeEcb | kModeCbc;
constexpr int kAllModes = kBlockModes | kModeGcm | kModeCtr;

using CipherGetter = const EVP_CIPHER* (*)();

struct Algorithm {
    QXXCryptSymAlg id;
    int keySize;
    int ivSize;
    int modeBits;  ///< Those that count; the others are ignored.
    CipherGetter usual;
    CipherGetter ecb = nullptr;
    CipherGetter gcm = nullptr;
    CipherGetter ctr = nullptr;
};

// A getter may stay null only where modeBits leaves out its mode, because cipherInMode calls it
// without a test. kCipherUnsupported has no row, which is how choose comes to return
// kNotSupported.
constexpr Algorithm kAlgorithms[] = {
    {kCipherDefault, 8, 8, kBlockModes, EVP_des_cbc, EVP_des_ecb},
    {kCipherDes, 8, 8, kBlockModes, EVP_des_cbc, EVP_des_ecb},
    {kCipherTripleDes, 24, 8, kBlockModes, EVP_des_ede3_cbc, EVP_des_ede3},
    {kCipherRc4, 16, 0, 0, EVP_rc4},
    {kCipherAes128, 16, 16, kAllModes, EVP_aes_128_cbc, EVP_aes_128_ecb, EVP_aes_128_gcm, EVP_aes_128_ctr},
    {kCipherAes192, 24, 16, kAllModes, EVP_aes_192_cbc, EVP_aes_192_ecb, EVP_aes_192_gcm, EVP_aes_192_ctr},
    {kCipherAes256, 32, 16, kAllModes, EVP_aes_256_cbc, EVP_aes_256_ecb, EVP_aes_256_gcm, EVP_aes_256_ctr},
};

/// NULL for several modes at once.
const EVP_CIPHER* cipherInMode(const Algorithm& algorithm, int mode) {
    // The mask drops modes that the algorithm lacks. DES with kModeGcm becomes 0 and yields CBC,
    // while AES with kModeEcb | kModeCbc keeps 0x30, matches no case and yields NULL.
    switch (mode & algorithm.modeBits) {
        case kModeDefault:
        case kModeCbc: return algorithm.usual();
        case kModeEcb: return algorithm.ecb();
        case kModeGcm: return algorithm.gcm();
        case kModeCtr: return algorithm.ctr();
        default: return nullptr;
    }
}

int choose(int id, int mode, const Algorithm*& algorithm, const EVP_CIPHER*& cipher) {
    QXXCrypt_Init();
    for (const Algorithm& candidate : kAlgorithms) {
        if (candidate.id != id) continue;
        algorithm = &candidate;
        cipher = cipherInMode(candidate, mode);
        return cipher ? kOk : kBadArgument;
    }
    return id == kCipherUnsupported ? kNotSupported : kBadArgument;
}

int wrapCipher(const EVP_CIPHER* cipher, ByteView key, ByteView iv, QXXCryptHandle** out) {
    auto state = std::make_unique<QXXCryptCipherContext>();
    state->context.reset(EVP_CIPHER_CTX_new());
    if (!state->context) return kOutOfMemory;
    state->cipher = cipher;
    state->key.assign(key.begin(), key.end());
    state->iv.assign(iv.begin(), iv.end());
    return wrap(std::move(state), out);
}

}  // namespace

int chooseCipher(int algorithm, int mode, const EVP_CIPHER*& cipher) {
    const Algorithm* chosen = nullptr;
    return choose(algorithm, mode, chosen, cipher);
}

int QXXCrypt_CreateSymKey(int algorithm, const void* key, int keyLength, const void* iv, int ivLength,
                          int mode, QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        const Algorithm* chosen = nullptr;
        const EVP_CIPHER* cipher = nullptr;
        QX_TRY(choose(algorithm, mode, chosen, cipher));

        const ByteView given = bytesOf(key, keyLength);
        SecretBytes fullKey(given.begin(), given.end());
        // 16 bytes grow to 24 by repeating the first 8. They are copied from the caller's view,
        // since growing fullKey could invalidate iterators into itself.
        if (algorithm == kCipherTripleDes && lengthOf(given) == 2 * kDesKeySize) {
            fullKey.insert(fullKey.end(), given.begin(), given.begin() + kDesKeySize);
        }
        if (lengthOf(fullKey) != chosen->keySize || ivLength > kLongestIv) return kBadArgument;
        // Only an explicit kModeCbc demands a full IV. For AES, 12 bytes are refused with kModeCbc
        // but pass with kModeDefault, though both select CBC.
        if (mode & chosen->modeBits & kModeCbc && ivLength != chosen->ivSize) return kBadArgument;
        return wrapCipher(cipher, fullKey, bytesOf(iv, ivLength), out);
    });
}

int QXXCrypt_CreateSymKeyFromPassword(int algorithm, const char* password, const void* salt, int saltLength,
                                      int iterations, int flags, QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        const Algorithm* chosen = nullptr;
        const EVP_CIPHER* cipher = nullptr;
        // The mask matters because kModeCtr and kDerivePbkdf1 are both 0x100. Without it, asking
        // for PBKDF1 would select CTR for AES.
        QX_TRY(choose(algorithm, flags & kBlockModes, chosen, cipher));

        // The table sets how much is derived: 32 + 16 = 48 bytes for AES-256, but 16 and no IV for
        // RC4.
        SecretBytes key(chosen->keySize);
        SecretBytes iv(chosen->ivSize);
        QX_TRY(qxxCrypt_DeriveKeyIV(password, lengthOf(textOf(password)), salt, saltLength, iterations, flags,
                                    key.data(), lengthOf(key), iv.data(), lengthOf(iv)));
        return wrapCipher(cipher, key, iv, out);
    });
}

}  // namespace vela
