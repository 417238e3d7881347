/*
 * Lets OpenSSL use an RSA key that stays on a token. The callbacks pass their data to onToken,
 * which takes the key reference from the RSA object, has Padding translate OpenSSL's padding into
 * a Cryptoki mechanism, and runs the token operation. OpenSSL gets a length or -1, while the
 * precise code is left in the reference's `result`. Private decryption may first try a detour
 * through the token's own OAEP. The two methods share the private callbacks and differ in the
 * public ones.
 */
#include "pkcs11/rsa_method.h"

#include <algorithm>
#include <array>
#include <new>

#include "pkcs11/key_operations.h"
#include "pkcs11/key_reference.h"
#include "support/log.h"

namespace vela {
namespace {

using RsaMethodPtr = Owned<RSA_METHOD, RSA_meth_free>;
using RsaFunction = decltype(RSA_public_encrypt);

constexpr char kLogSource[] = "qxx_pkcs11_rsa";
constexpr int kRsaFailed = -1;

struct TokenHash {
    QXXCryptHashAlg id;
    CK_MECHANISM_TYPE mechanism;
    CK_RSA_PKCS_MGF_TYPE maskGenerator;
};

// useHash takes the row it finds without a test, so every hash that paddingHash can return needs a
// row here.
constexpr auto kHashes = std::to_array<TokenHash>({
    {kHashSha1, CKM_SHA_1, CKG_MGF1_SHA1},
    {kHashSha224, CKM_SHA224, CKG_MGF1_SHA224},
    {kHashSha256, CKM_SHA256, CKG_MGF1_SHA256},
    {kHashSha384, CKM_SHA384, CKG_MGF1_SHA384},
    {kHashSha512, CKM_SHA512, CKG_MGF1_SHA512},
});

/// The mechanism that is one of OpenSSL's paddings, with its parameters.
class Padding {
public:
    /// `hashed` is the one padding with a hash that the operation has: OAEP or PSS.
    Padding(int padding, int hashed, const HashAlgorithm* hash) {
        // A padding that matches no branch leaves the mechanism unavailable, and isKnown() false.
        // PSS in a public encryption ends that way, because `hashed` is OAEP there.
        if (padding == RSA_PKCS1_PADDING) {
            mechanism_.mechanism = CKM_RSA_PKCS;
        } else if (padding == RSA_NO_PADDING) {
            mechanism_.mechanism = CKM_RSA_X_509;
        } else if (padding == hashed) {
            // A key reference without a hash counts as SHA-1, which is also OpenSSL's default for
            // OAEP.
            useHash(padding, paddingHash(hash ? hash->id : kHashSha1));
        }
    }
    // mechanism_ points at the parameters inside this same instance, and a copy would point into
    // the one it was copied from.
    Padding(const Padding&) = delete;
    Padding& operator=(const Padding&) = delete;

    bool isKnown() const { return mechanism_.mechanism != CK_UNAVAILABLE_INFORMATION; }
    // The returned structure still points into this instance, which must outlive the token call.
    CK_MECHANISM mechanism() const { return mechanism_; }

private:
    void useHash(int padding, const HashAlgorithm& hash) {
        const TokenHash& onToken = *std::ranges::find(kHashes, hash.id, &TokenHash::id);
        if (padding == RSA_PKCS1_OAEP_PADDING) {
            QX_DEBUG("OAEP Algorithm : '%s'", hash.name);
            // The last three fields stand for an empty OAEP label.
            oaep_ = {onToken.mechanism, onToken.maskGenerator, CKZ_DATA_SPECIFIED, nullptr, 0};
            mechanism_ = {CKM_RSA_PKCS_OAEP, &oaep_, sizeof oaep_};
        } else {
            // The salt is as long as the digest: 32 bytes for SHA-256.
            pss_ = {onToken.mechanism, onToken.maskGenerator, static_cast<CK_ULONG>(hash.size)};
            mechanism_ = {CKM_RSA_PKCS_PSS, &pss_, sizeof pss_};
        }
    }

    CK_MECHANISM mechanism_{CK_UNAVAILABLE_INFORMATION, nullptr, 0};
    QXXP11_OAEPParams oaep_{};
    CK_RSA_PKCS_PSS_PARAMS pss_{};
};

struct Direction {
    decltype(encryptOnToken)* run;
    const char* name;
};

constexpr Direction kEncrypt{encryptOnToken, "QXXP11_Encrypt"};
constexpr Direction kDecrypt{decryptOnToken, "QXXP11_Decrypt"};

/// The length of the result in `out`, which is as long as the modulus; or kRsaFailed.
int onToken(const Direction& direction, ByteView in, std::uint8_t* out, const RSA* rsa, int padding,
            int hashed, CallSite site = {}) {
    QXXP11Crypt_KeyRef* key = referenceOf(rsa);
    // Without a reference there is nowhere to leave a code, so the caller sees only the failure.
    if (!key) return kRsaFailed;
    const Padding scheme{padding, hashed, key->hash};
    // Goes in as the room in `out`, 256 for a 2048-bit key, and is afterwards the length of the
    // result, which is shorter when a decryption removes padding.
    CK_ULONG length = RSA_size(rsa);
    // Set on success too, so it always tells of the latest operation that got this far.
    key->result = scheme.isKnown()
                      ? direction.run(*key->session, key->object, scheme.mechanism(), in, out, length)
                      : kP11MechanismInvalid;
    if (key->result == kOk) return static_cast<int>(length);
    logAt(kLogDebug, LogTiming::kPlain, kLogSource, site, "%s %d", direction.name, key->result);
    return kRsaFailed;
}

/// For a caller that is going to take OAEP off the block: the token takes it off, and we put it on again.
int decryptAndPadAgain(ByteView in, std::uint8_t* out, const RSA* rsa, const EVP_MD* digest) {
    // The plain message passes through here; `out` receives only the block that is padded again.
    SecretBytes message(RSA_size(rsa));
    const int length =
        onToken(kDecrypt, in, message.data(), rsa, RSA_PKCS1_OAEP_PADDING, RSA_PKCS1_OAEP_PADDING);
    if (length == kRsaFailed) return kRsaFailed;
    const int size = RSA_size(rsa);
    // OAEP draws a new random seed, so the block differs from the one that was encrypted but
    // yields the same message. The caller must remove it with this digest, for hash and mask
    // alike, and with an empty label. The result is the full modulus length, as for any unpadded
    // decryption: a 32-byte message gives 256 bytes with a 2048-bit key.
    return RSA_padding_add_PKCS1_OAEP_mgf1(out, size, message.data(), length, nullptr, 0, digest, digest)
               ? size
               : kRsaFailed;
}

int RSA_pkcs11_public_encrypt(int length, const std::uint8_t* in, std::uint8_t* out, RSA* rsa, int padding) {
    return onToken(kEncrypt, bytesOf(in, length), out, rsa, padding, RSA_PKCS1_OAEP_PADDING);
}

// OpenSSL signs through this callback, which is why the padding with a hash is PSS here and OAEP
// in the public encryption.
int RSA_pkcs11_private_encrypt(int length, const std::uint8_t* in, std::uint8_t* out, RSA* rsa, int padding) {
    return onToken(kEncrypt, bytesOf(in, length), out, rsa, padding, RSA_PKCS1_PSS_PADDING);
}

int RSA_pkcs11_public_decrypt(int length, const std::uint8_t* in, std::uint8_t* out, RSA* rsa, int padding) {
    // Nothing can be recovered from a PSS signature, and the token says so.
    return onToken(kDecrypt, bytesOf(in, length), out, rsa, padding, RSA_PKCS1_PSS_PADDING);
}

int RSA_pkcs11_private_decrypt(int length, const std::uint8_t* in, std::uint8_t* out, RSA* rsa, int padding) {
    const ByteView ciphertext = bytesOf(in, length);
    const TokenKeyLink* link = tokenLink(rsa);
    int result = kRsaFailed;
    // Many cards forbid the unpadded block, each with a code of its own, and many lack OAEP with some
    // digests. Cryptoki cannot tell which digests a card's OAEP takes, so its answer decides.
    if (padding == RSA_NO_PADDING && link && link->callerRemovesOaep) {
        // An exception, such as one for want of memory, counts as a failed detour and must not
        // reach OpenSSL, which is C code.
        result = guardedOr(kRsaFailed,
                           [&] { return decryptAndPadAgain(ciphertext, out, rsa, link->hash->digest()); });
    }
    // Does the ordinary work when no detour was taken, and is the second attempt when it failed.
    // The code left in the reference is then that of this attempt.
    if (result == kRsaFailed) {
        result = onToken(kDecrypt, ciphertext, out, rsa, padding, RSA_PKCS1_OAEP_PADDING);
    }
    if (result == kRsaFailed) {
        QX_TRACE();
        qxlog_hexdump(kLogDebug, "Data", in, length);
    }
    return result;
}

// Does not touch the key reference, so its `result` still tells of an earlier operation.
int RSA_pkcs11_refuse(int, const std::uint8_t*, std::uint8_t*, RSA*, int) {
    return kRsaFailed;
}

// Both methods get the same private callbacks; only the public ones are the caller's choice.
RsaMethodPtr newMethod(const char* name, RsaFunction* publicEncrypt, RsaFunction* publicDecrypt) {
    RsaMethodPtr method{RSA_meth_new(name, 0)};
    if (!method) throw std::bad_alloc{};
    RSA_meth_set_pub_enc(method.get(), publicEncrypt);
    RSA_meth_set_pub_dec(method.get(), publicDecrypt);
    RSA_meth_set_priv_enc(method.get(), RSA_pkcs11_private_encrypt);
    RSA_meth_set_priv_dec(method.get(), RSA_pkcs11_private_decrypt);
    return method;
}

}  // namespace

const RSA_METHOD* qxxP11Crypt_RSAMethod() {
    // Built once, even when several threads come first together. If building throws, the next call
    // tries again. The static owns the method, so callers must not free it.
    static const RsaMethodPtr method =
        newMethod("Orvanix PKCS#11 PKCS#1 RSA", RSA_pkcs11_public_encrypt, RSA_pkcs11_public_decrypt);
    return method.get();
}

const RSA_METHOD* qxxP11Crypt_RSAMethod2() {
    static const RsaMethodPtr method =
        newMethod("Corvid PKCS#11 PKCS#1 RSA 2", RSA_pkcs11_refuse, RSA_pkcs11_refuse);
    return method.get();
}

}  // namespace vela
