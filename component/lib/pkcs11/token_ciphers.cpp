#include "pkcs11/token_ciphers.h"

#include <algorithm>
#include <array>
#include <new>

#include "pkcs11/cipher_operations.h"
#include "support/owned.h"

namespace vela {
namespace {

using CipherPtr = Owned<EVP_CIPHER, EVP_CIPHER_meth_free>;

constexpr CK_ULONG kFinalCapacity = 128;

TokenCipherKey* keyOf(const EVP_CIPHER_CTX* context) {
    return static_cast<TokenCipherKey*>(EVP_CIPHER_CTX_get_app_data(context));
}

template <QXXP11_CipherCode Code>
int initCipher(EVP_CIPHER_CTX* context, const std::uint8_t* /*key*/, const std::uint8_t* iv,
               int /*encrypt*/) {
    return guardedOr(0, [&] {
        TokenCipherKey* key = keyOf(context);
        if (!key) return 0;
        auto* detail = std::get_if<QXXP11_SecretKeyDetail>(&key->object.detail);
        if (!detail) detail = &key->object.detail.emplace<QXXP11_SecretKeyDetail>();
        const ByteView given = bytesOf(iv, EVP_CIPHER_CTX_get_iv_length(context));
        detail->iv.assign(given.begin(), given.end());
        const auto init = EVP_CIPHER_CTX_is_encrypting(context) ? QXXP11_EncryptInit : QXXP11_DecryptInit;
        const int result = init(key->session, Code, &key->object);
        detail->iv.clear();
        return result == kOk ? 1 : 0;
    });
}

constexpr auto qxxP11Crypt_DESECBInit = initCipher<kTokenDesEcb>;
constexpr auto qxxP11Crypt_DESCBCInit = initCipher<kTokenDesCbc>;
constexpr auto qxxP11Crypt_DES3ECBInit = initCipher<kTokenDes3Ecb>;
constexpr auto qxxP11Crypt_DES3CBCInit = initCipher<kTokenDes3Cbc>;
constexpr auto qxxP11Crypt_RC4Init = initCipher<kTokenRc4>;

int qxxP11Crypt_CipherUpdate(EVP_CIPHER_CTX* context, std::uint8_t* out, const std::uint8_t* in,
                             std::size_t size) {
    TokenCipherKey* key = keyOf(context);
    if (!key) return 0;
    const auto update = EVP_CIPHER_CTX_is_encrypting(context) ? QXXP11_EncryptUpdate : QXXP11_DecryptUpdate;
    auto length = static_cast<CK_ULONG>(size);
    // OpenSSL takes all of `out` as written, so a token that holds some back has failed.
    return update(key->session, in, length, out, &length) == kOk && length == size;
}

int qxxP11Crypt_CipherCleanup(EVP_CIPHER_CTX* context) {
    const std::unique_ptr<TokenCipherKey> key{keyOf(context)};
    EVP_CIPHER_CTX_set_app_data(context, nullptr);
    return key != nullptr;
}

struct CipherShape {
    int nid;
    int blockSize;
    int keySize;
    int ivSize;
    unsigned long flags;
    int (*init)(EVP_CIPHER_CTX*, const std::uint8_t*, const std::uint8_t*, int);
};

constexpr auto kShapes = std::to_array<CipherShape>({
    {NID_des_ecb, 8, 8, 8, 0, qxxP11Crypt_DESECBInit},
    {NID_des_cbc, 8, 8, 8, EVP_CIPH_CBC_MODE, qxxP11Crypt_DESCBCInit},
    {NID_des_ede3_ecb, 8, 24, 8, 0, qxxP11Crypt_DES3ECBInit},
    {NID_des_ede3_cbc, 8, 24, 8, EVP_CIPH_CBC_MODE, qxxP11Crypt_DES3CBCInit},
    {NID_rc4, 1, 16, 0, EVP_CIPH_VARIABLE_LENGTH, qxxP11Crypt_RC4Init},
});

CipherPtr newCipher(const CipherShape& shape) {
    CipherPtr cipher{EVP_CIPHER_meth_new(shape.nid, shape.blockSize, shape.keySize)};
    if (!cipher) throw std::bad_alloc{};
    EVP_CIPHER_meth_set_iv_length(cipher.get(), shape.ivSize);
    // The caller has no key to give, without which OpenSSL would not call the init.
    EVP_CIPHER_meth_set_flags(cipher.get(), shape.flags | EVP_CIPH_ALWAYS_CALL_INIT);
    EVP_CIPHER_meth_set_init(cipher.get(), shape.init);
    EVP_CIPHER_meth_set_do_cipher(cipher.get(), qxxP11Crypt_CipherUpdate);
    EVP_CIPHER_meth_set_cleanup(cipher.get(), qxxP11Crypt_CipherCleanup);
    return cipher;
}

}  // namespace

const EVP_CIPHER* qxxP11Crypt_TokenCiphers(int nid) {
    return guardedOr<const EVP_CIPHER*>(nullptr, [&] {
        static const auto ciphers = [] {
            std::array<CipherPtr, kShapes.size()> made;
            std::ranges::transform(kShapes, made.begin(), newCipher);
            return made;
        }();
        const auto shape = std::ranges::find(kShapes, nid, &CipherShape::nid);
        return shape == kShapes.end() ? nullptr : ciphers[shape - kShapes.begin()].get();
    });
}

int qxxP11Crypt_CipherFinal(EVP_CIPHER_CTX* context) {
    TokenCipherKey* key = context ? keyOf(context) : nullptr;
    if (!key) return 0;
    const auto finish = EVP_CIPHER_CTX_is_encrypting(context) ? QXXP11_EncryptFinal : QXXP11_DecryptFinal;
    std::array<std::uint8_t, kFinalCapacity> rest{};
    CK_ULONG length = kFinalCapacity;
    const int result = finish(key->session, rest.data(), &length);
    wipe(rest.data(), rest.size());
    return result == kOk;
}

}  // namespace vela
