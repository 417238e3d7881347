// PKCS#12, PKCS#8, bare keys, and the key container that came before PKCS#12.
#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/sha.h>

#include "fuzz/pki.h"
#include "fuzz/results.h"
#include "toolkit/containers/key_container.h"
#include "toolkit/containers/pkcs12_contents.h"
#include "toolkit/containers/pkcs8_conversion.h"
#include "toolkit/der_builders.h"
#include "toolkit/keys/des.h"
#include "toolkit/keys/key_creation.h"
#include "toolkit/keys/key_properties.h"

namespace vela::fuzz {
namespace {

constexpr char kPassword[] = "secret";
// PKCS12_create reads -1 as "no encryption" for a bag, whereas 0 would pick its default cipher.
constexpr int kNotEncrypted = -1;

// Takes NULL, so that callers can pass on what `decoded` or `handleFrom` gave without looking at
// it first.
void readKey(const HandlePtr& key) {
    if (!key) return;
    // All six readers run on any type of key, so an RSA key also meets the readers for curves, and
    // an EC key those for primes. A refusal is fine; `blobFrom` then checks that no blob came with
    // it.
    for (const auto reader :
         {qxxCrypt_KeyGetModulus, qxxCrypt_KeyGetPrime1, qxxCrypt_KeyGetCoefficient, qxxCrypt_KeyGetECCurve,
          qxxCrypt_KeyGetECPoint, qxxCrypt_KeyGetECPrivateValue}) {
        blobFrom(reader, key.get());
    }
    qxxCrypt_CheckKeyMatch(key.get(), pki().rsa.key.get());
    handleFrom(QXXCrypt_GetPublicKey, key.get());
    asText(key);
}

void readPkcs8(const HandlePtr& info) {
    if (info) readKey(handleFrom(QXXCrypt_PKCS8InfoToPrivateKey, info.get(), 0));
}

// A changed input seldom still fits its MAC, and the unpacking would then stop before the bags.
// When the password is refused, the MAC is made anew over the contents as they now stand, with one
// iteration to keep it cheap, and the same handle is unpacked again.
void readPkcs12(const HandlePtr& p12) {
    if (QXXCrypt_P12Unpack(p12.get(), kPassword, 0) == kWrongPassword) {
        // Whoever sends a hostile file can compute its MAC.
        PKCS12_set_mac(static_cast<PKCS12*>(p12->object), kPassword, -1, nullptr, 0, 1, nullptr);
        QXXCrypt_P12Unpack(p12.get(), kPassword, 0);
    }
    // The getters run whether or not the unpacking succeeded, so they also meet a handle that
    // holds nothing useful.
    readKey(handleFrom(QXXCrypt_P12GetPrivateKey, p12.get(), 0, 0));
    handleFrom(QXXCrypt_P12GetUserCertificate, p12.get(), 0, 0);
    handleFrom(QXXCrypt_P12GetCACertificate, p12.get(), 0, 0);
}

// An element that is handed out has to occur byte for byte in the container it came from. A
// container that converts has to give text that decodes as PKCS#12.
void readContainer(std::string_view container, int extra) {
    Block<char> out;
    int length = 0;
    if (qxxCrypt_LegacyContainerGetElement(container.data(), lengthOf(container), extra, outPtr(out),
                                           &length) == kOk)
        check(container.find(textOf(out.get(), length)) != container.npos);
    if (qxxCrypt_LegacyContainerToP12(container.data(), lengthOf(container), kPassword, pki().rsa.hCert.get(),
                                      extra, outPtr(out), &length) == kOk) {
        check(decoded(kHandlePkcs12, textOf(out.get(), length)) != nullptr);
    }
}

/// A container whose key block decrypts to these bytes.
std::string containerOf(std::string_view keyBlock) {
    // SHA-1 of the password gives 20 bytes. The first 16 are a two-key triple DES key; the last 4,
    // written twice, make the 8-byte IV. `secret` thus ends up 24 bytes long, with the IV starting
    // at 16.
    Bytes secret(SHA_DIGEST_LENGTH);
    SHA1(bytesOf(kPassword).data(), textOf(kPassword).size(), secret.data());
    // This has to be a copy: a vector may not insert a range of its own elements, since growing
    // would invalidate the iterators.
    const Bytes halfOfIv(secret.begin() + 2 * kDesKeySize, secret.end());
    secret.insert(secret.end(), halfOfIv.begin(), halfOfIv.end());
    Block<std::uint8_t> encrypted;
    int length = 0;
    qxxCrypt_DESCrypt(1, secret.data(), 2 * kDesKeySize, &secret[2 * kDesKeySize], 0, keyBlock.data(),
                      lengthOf(keyBlock), outPtr(encrypted), &length, 1);
    return test::keyContainer(std::string{textOf(encrypted.get(), length)});
}

// `protection` applies to the key bag and the certificate bag alike. Both iteration counts are 1,
// so reading the seed back costs little.
std::string pkcs12Of(const Holder& holder, int protection) {
    const Pkcs12Ptr p12{PKCS12_create(kPassword, "name", holder.key.get(), holder.cert.get(), nullptr,
                                      protection, protection, 1, 1, 0)};
    return encoded(p12.get(), i2d_PKCS12);
}

}  // namespace

/// Takes the place of OpenSSL's, through which every password goes, and refuses what would take long.
extern "C" int EVP_KDF_derive(EVP_KDF_CTX* context, std::uint8_t* key, std::size_t length,
                              const OSSL_PARAM* parameters) {
    // RTLD_NEXT finds the next definition after this one, which is the library's; an ordinary
    // lookup could return this function and recurse for ever. `__func__` supplies the name, so it
    // has to stay the same as the library's.
    static const auto derive = reinterpret_cast<decltype(&EVP_KDF_derive)>(dlsym(RTLD_NEXT, __func__));
    // Stays 0 when the derivation has no iteration parameter, and such a derivation goes through.
    std::uint64_t iterations = 0;
    OSSL_PARAM_get_uint64(OSSL_PARAM_locate_const(parameters, OSSL_KDF_PARAM_ITER), &iterations);
    // PKCS12_DEFAULT_ITER is 2048, so a count of 2048 is derived and 2049 is refused. Scrypt is
    // refused whatever its cost. The 0 is OpenSSL's sign of failure, which callers handle like any
    // other failed derivation.
    if (iterations > PKCS12_DEFAULT_ITER || OSSL_PARAM_locate_const(parameters, OSSL_KDF_PARAM_SCRYPT_N))
        return 0;
    return derive(context, key, length, parameters);
}

Corpus prepare() {
    const HandlePtr info = handleFrom(QXXCrypt_PrivateKeyToPKCS8Info, pki().ec.hKey.get(), 0);
    const std::string keyBag = test::bag(test::kKeyBag, test::derOf(info));
    // Used twice below: encrypted inside a container, and bare. The bare one matters because
    // `exercise` encrypts its input itself, so mutations of this seed arrive as changed key
    // blocks.
    const std::string keyBlock = test::keyBlockOf(pki().rsa.hKey);
    return {{
        pkcs12Of(pki().rsa, kNotEncrypted),
        pkcs12Of(pki().ec, NID_aes_256_cbc),
        pkcs12Of(pki().ec, NID_pbe_WithSHA1And40BitRC2_CBC),
        test::pkcs12Around(test::safeOf(test::bag(test::kSafeContentsBag, test::sequence(keyBag)))),
        test::derOf(info),
        test::derOf(handleFrom(QXXCrypt_PKCS8Encrypt, info.get(), kPassword, nullptr, 0, 1, 0)),
        test::derOf(pki().rsa.hKey),
        test::derOf(handleFrom(QXXCrypt_GetPublicKey, pki().ec.hKey.get())),
        asText(pki().ec.hKey, kPassword),
        keyBlock,
        containerOf(keyBlock),
        test::elementContainer(test::sequence("wanted"), true),
    }};
}

// The input carries no mark of its type, so the same bytes are offered to each decoder, and those
// that refuse them give NULL.
void exercise(std::string_view input) {
    if (const HandlePtr p12 = decoded(kHandlePkcs12, input)) readPkcs12(p12);
    if (const HandlePtr p8 = decoded(kHandleEncryptedPkcs8, input))
        readPkcs8(handleFrom(QXXCrypt_PKCS8Decrypt, p8.get(), kPassword, 0));
    readPkcs8(decoded(kHandlePkcs8, input));
    readKey(decoded(kHandlePrivateKey, input));
    // PEM begins with dashes, so other input is spared the attempt. The password opens the
    // encrypted PEM seed.
    if (input.starts_with('-')) readKey(decoded(kHandlePrivateKey, input, kDecodeText, kPassword));
    readKey(decoded(kHandlePublicKey, input));
    for (const int extra : {0, 1}) readContainer(input, extra);
    // Here the input is the plaintext of the key block. A change to the ciphertext would decrypt
    // to noise, while this way the parser behind the decryption sees the mutation itself.
    readContainer(containerOf(input), 0);
}

}  // namespace vela::fuzz
