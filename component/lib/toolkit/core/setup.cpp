/*
 * Sets up OpenSSL once for the process and keeps its providers loaded until the static Library is
 * destroyed. QXXCrypt_Init tests a flag, takes a lock, makes that Library and seeds the generator.
 * QXXCrypt_Cleanup clears the flag but not the Library, so a later QXXCrypt_Init seeds again and
 * loads nothing anew. The alias functions and the caller's setting do not depend on the flag.
 */
#include "toolkit/core/setup.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <mutex>

#include "support/bytes.h"
#include "support/owned.h"
#include "support/platform.h"

namespace vela {
namespace {

// Keeps OpenSSL from choosing BMPString where it picks a string type by its default mask.
constexpr unsigned long kAllButBmpString = 0xFFFFFFFFUL & ~B_ASN1_BMPSTRING;
constexpr int kSeedSize = 256;

struct DigestAlias {
    int type;
    const char* alias;
    const char* name;
};

constexpr DigestAlias kDigestAliases[] = {
    {NID_md5, "ssl2-md5", "MD5"},           {NID_md5, "ssl3-md5", "MD5"},
    {NID_sha1, "ssl3-sha1", "SHA1"},        {NID_sha1, "RSA-SHA1-2", "RSA-SHA1"},
    {NID_dsa, "DSA-SHA1-old", "DSA-SHA1"},  {NID_dsa, "DSS1", "DSA-SHA1"},
    {NID_dsa, "dss1", "DSA-SHA1"},          {NID_ripemd160, "ripemd", "RIPEMD160"},
    {NID_ripemd160, "rmd160", "RIPEMD160"},
};

struct CipherAliases {
    int type;
    const char* names[4];
};

constexpr CipherAliases kCipherAliases[] = {
    {NID_des_cbc, {"DES", "des"}},
    {NID_idea_cbc, {"IDEA", "idea"}},
    {NID_rc2_cbc, {"RC2", "rc2"}},
    {NID_des_ede3_cbc, {"DES3", "des3"}},
    {NID_desx_cbc, {"DESX", "desx"}},
    {NID_bf_cbc, {"BF", "bf", "blowfish"}},
    {NID_cast5_cbc, {"CAST", "cast", "CAST-cbc", "cast-cbc"}},
    {NID_rc5_cbc, {"rc5", "RC5"}},
};

std::atomic<int> callersFlag{1};

std::mutex setupMutex;
std::atomic<bool> isSetUp{false};

/// The state that lasts until the module unloads. It is made after OpenSSL has registered its own exit
/// handler, so it is destroyed before that runs.
class Library {
public:
    Library() {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_ADD_ALL_CIPHERS |
                                OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                            nullptr);
        // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so
        // with "legacy" alone the usual algorithms would be missing.
        default_.reset(OSSL_PROVIDER_load(nullptr, "default"));
        legacy_.reset(OSSL_PROVIDER_load(nullptr, "legacy"));
        ASN1_STRING_set_default_mask(kAllButBmpString);
    }

private:
    Owned<OSSL_PROVIDER, OSSL_PROVIDER_unload> default_;
    Owned<OSSL_PROVIDER, OSSL_PROVIDER_unload> legacy_;
};

void addSeed() {
    std::array<std::uint8_t, kSeedSize> seed{};
    // When the platform gives no random bytes, the array is not passed on as a seed.
    if (platform::secureRandom(seed)) RAND_seed(seed.data(), kSeedSize);
    wipe(seed.data(), seed.size());
}

}  // namespace

void QXXCrypt_Init() {
    if (isSetUp) return;
    const std::lock_guard lock{setupMutex};
    // Another thread may have finished the set-up while this one waited for the lock.
    if (isSetUp) return;
    static const Library library;
    addSeed();
    // Set last, because a thread that reads true skips the lock and goes on to use the library at
    // once.
    isSetUp = true;
}

void QXXCrypt_Cleanup() {
    isSetUp = false;
    OPENSSL_thread_stop();
}

void qxxCrypt_AddDigestWithAliases(const EVP_MD* digest) {
    if (!digest) return;
    EVP_add_digest(digest);
    for (const DigestAlias& entry : kDigestAliases) {
        // The loop goes on after a match, since a digest can have several rows: MD5 gets both
        // "ssl2-md5" and "ssl3-md5".
        if (entry.type == EVP_MD_get_type(digest)) EVP_add_digest_alias(entry.name, entry.alias);
    }
}

void qxxCrypt_AddCipherWithAliases(const EVP_CIPHER* cipher) {
    if (!cipher) return;
    EVP_add_cipher(cipher);
    for (const auto& [type, aliases] : kCipherAliases) {
        if (type != EVP_CIPHER_get_nid(cipher)) continue;
        for (const char* alias : aliases) {
            // Rows with fewer than four aliases are filled up with null pointers.
            if (alias) EVP_add_cipher_alias(OBJ_nid2sn(type), alias);
        }
    }
}

void qxxCrypt_SetFlag(int value) {
    callersFlag = value;
}

int qxxCrypt_GetFlag() {
    return callersFlag;
}

}  // namespace vela
