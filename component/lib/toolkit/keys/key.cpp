/*
 * Reads and writes private and public keys and puts them into handles. Decoding ends in
 * wrapPrivateKey or wrapPublicKey, which attach the method table and key operations for the
 * handle's type, and unwrapKey gets the key back out. Most forms go through the shared ASN.1
 * helpers, while private keys as text with a password use OpenSSL's PEM functions together with
 * qxxCrypt_PEMPasswordCallback.
 */
#include "toolkit/keys/key.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>

#include "support/log.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key_operations.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCryptASN1Method";
/// What the encoder writes without a password: the traditional forms, and PKCS#8 for the other types.
constexpr char kPrivateKeyLabels[] =
    "RSA PRIVATE KEY;DSA PUBLIC KEY;EC PRIVATE KEY;DSA PRIVATE KEY;PRIVATE KEY";
constexpr char kPublicKeyLabels[] = "PUBLIC KEY;RSA PUBLIC KEY;DSA PUBLIC KEY";

/// The key types with a PEM form of their own, labelled with the type's name. Others are written as PKCS#8.
constexpr int kTraditionalTypes[] = {EVP_PKEY_RSA, EVP_PKEY_EC, EVP_PKEY_DSA};

int wrapKey(KeyPtr key, QXXCryptHandleType type, const QXXCryptASN1Method* method,
            const QXXCryptKeyOps* keyOps, QXXCryptHandle** out) {
    // The KeyPtr gives up the key only after the handle exists, so a failed creation still frees
    // it.
    QX_TRY(qxxCryptCreateHandle(out, type, key.get(), method, keyOps));
    (*out)->object = key.release();
    return kOk;
}

int readProtectedKey(ByteView pem, const char* password, KeyPtr& key) {
    // OpenSSL asks for the password only when the key is encrypted. Its error codes do not tell a wrong
    // password reliably, since now and then the padding of the garbage is right.
    struct Request {
        const char* password;
        bool asked = false;
    } request{password};
    // A lambda without captures converts to the C callback type, so its state has to travel
    // through the context pointer.
    const auto answer = [](char* buffer, int size, int rwflag, void* context) {
        auto& state = *static_cast<Request*>(context);
        state.asked = true;
        return qxxCrypt_PEMPasswordCallback(buffer, size, rwflag, const_cast<char*>(state.password));
    };
    key.reset(PEM_read_bio_PrivateKey(memoryReader(pem).get(), nullptr, answer, &request));
    if (key) return kOk;
    QX_DEBUG("PEM_read_bio_PrivateKey '%s'", lastErrorText().c_str());
    // Any failure after the callback ran counts as a wrong password, even if the data is damaged.
    // A malformed plain key does not trigger the callback and gives kUnusableKey.
    return request.asked ? kWrongPassword : kUnusableKey;
}

int writeProtectedKey(const EVP_PKEY* key, const char* password, QXXCryptBlob& out) {
    const BioPtr stream = memoryWriter();
    // The password must not be NULL here. An empty one means no encryption: with a NULL cipher
    // OpenSSL writes plain PEM.
    const EVP_CIPHER* cipher = *password ? EVP_des_ede3_cbc() : nullptr;
    // The base id folds aliases, so a key of type EVP_PKEY_RSA2 still counts as RSA. An Ed25519
    // key is not in the list and is written as PKCS#8.
    const auto write = std::ranges::count(kTraditionalTypes, EVP_PKEY_get_base_id(key)) > 0
                           ? PEM_write_bio_PrivateKey_traditional
                           : PEM_write_bio_PrivateKey;
    if (!write(stream.get(), key, cipher, nullptr, 0, qxxCrypt_PEMPasswordCallback,
               const_cast<char*>(password))) {
        QX_DEBUG("PEM_write_bio_PrivateKey '%s'", lastErrorText().c_str());
        return kMalformedData;
    }
    return writeBlob(out, contentOf(stream.get()));
}

// Fixing the type to RSA gives d2i_PublicKey the three-argument form that d2i_PUBKEY has, so both
// can be passed to qxxCrypt_ASN1_Decode.
EVP_PKEY* qxxCrypt_DecodeRSAPublicKey(EVP_PKEY** reused, const std::uint8_t** cursor, long length) {
    return d2i_PublicKey(EVP_PKEY_RSA, reused, cursor, length);
}

constexpr auto qxxCrypt_ASN1_FreePrivateKey = freeHandleOf<KeyPtr>;
constexpr auto qxxCrypt_ASN1_FreePublicKey = freeHandleOf<KeyPtr>;

}  // namespace

int wrapPrivateKey(KeyPtr key, QXXCryptHandle** out) {
    return wrapKey(std::move(key), kHandlePrivateKey, qxxCrypt_ASN1_PrivateKeyMethod(),
                   qxxCrypt_GetPrivateKeyOps(), out);
}

int wrapPublicKey(KeyPtr key, QXXCryptHandle** out) {
    return wrapKey(std::move(key), kHandlePublicKey, qxxCrypt_ASN1_PublicKeyMethod(),
                   qxxCrypt_GetPublicKeyOps(), out);
}

// Lends the key without adding a reference, so the pointer is good only as long as the handle
// keeps the key. The check has to come before the cast, because the object is stored without its
// type.
int unwrapKey(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type, EVP_PKEY*& key,
              CallSite site) {
    QX_TRY(checkHandle(handle, name, type, site));
    key = static_cast<EVP_PKEY*>(handle->object);
    return kOk;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_PrivateKeyMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodePrivateKey,
                                                qxxCrypt_ASN1_DecodePrivateKey, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreePrivateKey};
    return &kMethod;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_PublicKeyMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodePublicKey, qxxCrypt_ASN1_DecodePublicKey,
                                                nullptr, nullptr, qxxCrypt_ASN1_FreePublicKey};
    return &kMethod;
}

int qxxCrypt_ASN1_EncodePrivateKey(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                   const void* password) {
    // The password counts only for text. An empty one that is not NULL still takes the PEM path
    // below and gives an unencrypted key there.
    if (!(flags & kEncodeText) || !password) return encodeHandle(handle, out, flags, i2d_PrivateKey, nullptr);
    return guarded([&] {
        if (!out) return kBadArgument;
        return writeProtectedKey(static_cast<EVP_PKEY*>(handle->object), static_cast<const char*>(password),
                                 *out);
    });
}

int qxxCrypt_ASN1_DecodePrivateKey(QXXCryptHandle** out, const void* data, int length, int flags,
                                   const void* password) {
    return guarded([&] {
        QXXCrypt_Init();
        const bool text = flags & kDecodeText;
        const auto* secret = static_cast<const char*>(password);
        KeyPtr key;
        // A password given with binary data is ignored. On that path d2i_AutoPrivateKey works out
        // the key type from the DER itself.
        const int result =
            text && !textOf(secret).empty()
                ? readProtectedKey(bytesOf(data, length), secret, key)
                : qxxCrypt_ASN1_Decode(key, data, length, d2i_AutoPrivateKey, text, kPrivateKeyLabels);
        // Other codes, such as kWrongPassword, pass through unchanged.
        if (result != kOk) return result == kMalformedData ? kUnusableKey : result;
        return wrapPrivateKey(std::move(key), out);
    });
}

int qxxCrypt_ASN1_EncodePublicKey(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                  const void* extra) {
    return encodeHandle(handle, out, flags, i2d_PUBKEY, labelIfAsked(extra, "PUBLIC KEY"));
}

int qxxCrypt_ASN1_DecodePublicKey(QXXCryptHandle** out, const void* data, int length, int flags,
                                  const void*) {
    return guarded([&] {
        KeyPtr key;
        const auto decodeWith = [&](auto decoder) {
            return qxxCrypt_ASN1_Decode(key, data, length, decoder, flags & kDecodeText, kPublicKeyLabels);
        };
        // A SubjectPublicKeyInfo is tried first. A bare PKCS#1 RSA key is tried only if that was
        // malformed, so that other errors reach the caller as they are.
        int result = decodeWith(d2i_PUBKEY);
        if (result == kMalformedData)
            result = decodeWith(qxxCrypt_DecodeRSAPublicKey) == kOk ? kOk : kUnusableKey;
        return result == kOk ? wrapPublicKey(std::move(key), out) : result;
    });
}

int qxxCrypt_PEMPasswordCallback(char* buffer, int size, int /*rwflag*/, void* password) {
    // OpenSSL takes -1 as a failure and otherwise the returned number as the password's length, so
    // no terminator is written. A password of three characters returns 3; one longer than the
    // buffer is cut to its size.
    if (!password || size < 0) return -1;
    return static_cast<int>(textOf(static_cast<const char*>(password)).copy(buffer, size));
}

}  // namespace vela
