/*
 * Answers questions about a key handle: its size and type, whether it matches another key, and its
 * single numbers and points as bytes. The readers of parts go through readProperty, which checks
 * the handle, borrows the RSA or EC object and writes out what a small getter yields; readNumber
 * narrows this to BIGNUM members. Matching compares public parts, so a private handle can be held
 * against a public one or a certificate's key. The objects and numbers are lent by the key and are
 * not freed here.
 */
#include "toolkit/keys/key_properties.h"

#include "support/guard.h"
#include "toolkit/keys/key_parts.h"

namespace vela {
namespace {

/// NULL for a handle that is no key.
const EVP_PKEY* keyOf(const QXXCryptHandle* handle) {
    // The type is tested before the cast, since a handle of another kind holds an object that must
    // not be read as an EVP_PKEY.
    if (!handle || (handle->type != kHandlePrivateKey && handle->type != kHandlePublicKey)) return nullptr;
    return static_cast<const EVP_PKEY*>(handle->object);
}

/// The frame of the readers. `read` gives a property of the RSA or EC object, or no bytes if it has none.
template <class Object, class Reader>
int readProperty(const QXXCryptHandle* hKey, Object* (*objectOf)(const EVP_PKEY*), QXXCryptBlob* out,
                 Reader read) {
    return guarded([&] {
        // The order decides the code: a handle without an object is a bad argument whatever its
        // type, then comes the wrong type, then a key of another algorithm.
        if (!hKey || !hKey->object || !out) return kBadArgument;
        if (!keyOf(hKey)) return kWrongHandleType;
        const Object* object = objectOf(keyOf(hKey));
        if (!object) return kUnusableKey;
        const auto bytes = read(object);
        return bytes.empty() ? kUnusableKey : writeBlob(*out, bytes, Shortfall::kKeepLength);
    });
}

// The getter's pointer belongs to the key, so its bytes are copied out and it is not freed. A
// NULL, such as RSA_get0_d gives for a public key, becomes empty bytes, which readProperty reports
// as kUnusableKey.
template <class Object>
int readNumber(const QXXCryptHandle* hKey, Object* (*objectOf)(const EVP_PKEY*),
               const BIGNUM* (*numberOf)(const Object*), QXXCryptBlob* out) {
    return readProperty(hKey, objectOf, out, [&](const Object* object) {
        const BIGNUM* number = numberOf(object);
        return number ? bytesOfNumber(number) : SecretBytes{};
    });
}

// `b` is NULL when the other key is not RSA, and that counts as a mismatch. `a` must not be NULL.
bool samePublicKey(const RSA* a, const RSA* b) {
    return b && BN_cmp(RSA_get0_n(a), RSA_get0_n(b)) == 0 && BN_cmp(RSA_get0_e(a), RSA_get0_e(b)) == 0;
}

bool samePublicKey(const EC_KEY* a, const EC_KEY* b) {
    // An EC key can exist without its public point, and then there is nothing to compare.
    if (!b || !EC_KEY_get0_public_key(a) || !EC_KEY_get0_public_key(b)) return false;
    const EC_GROUP* group = EC_KEY_get0_group(a);
    // The curves are compared first, because points can be compared only within one group. Both
    // calls give 0 for equal and another value for different or failed, so an error counts as a
    // mismatch.
    return EC_GROUP_cmp(group, EC_KEY_get0_group(b), nullptr) == 0 &&
           EC_POINT_cmp(group, EC_KEY_get0_public_key(a), EC_KEY_get0_public_key(b), nullptr) == 0;
}

// EVP_PKEY_eq would first copy a token's key into a provider, which need not accept it.
bool samePublicKey(const EVP_PKEY* a, const EVP_PKEY* b) {
    // The algorithm of `a` picks the comparison. Keys that are neither RSA nor EC reach
    // EVP_PKEY_eq, whose 0 and negative results all mean no match here.
    if (const RSA* rsa = rsaOf(a)) return samePublicKey(rsa, rsaOf(b));
    if (const EC_KEY* ecKey = ecKeyOf(a)) return samePublicKey(ecKey, ecKeyOf(b));
    return a && b && EVP_PKEY_eq(a, b) == 1;
}

}  // namespace

int qxxCrypt_KeySize(const QXXCryptHandle* hKey) {
    const EVP_PKEY* key = keyOf(hKey);
    // A 2048-bit RSA key gives 256, and a P-256 key gives 72.
    return key ? EVP_PKEY_get_size(key) : 0;
}

int qxxCrypt_KeyType(const QXXCryptHandle* hKey) {
    const EVP_PKEY* key = keyOf(hKey);
    return key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
}

int qxxCrypt_KeyReserved(const QXXCryptHandle*) {
    return -1;
}

int qxxCrypt_CheckKeyMatch(const QXXCryptHandle* hKey, const EVP_PKEY* certPublicKey) {
    return samePublicKey(keyOf(hKey), certPublicKey) ? kOk : kKeyMismatch;
}

int QXXCrypt_KeyPairMatch(const QXXCryptHandle* hKey1, const QXXCryptHandle* hKey2) {
    return guarded([&] {
        for (const QXXCryptHandle* hKey : {hKey1, hKey2}) {
            // A handle marked public is checked as public. Anything else, NULL included, is held
            // against the private type.
            const bool isPublic = hKey && hKey->type == kHandlePublicKey;
            QX_TRY(checkHandle(hKey, "hKey", isPublic ? kHandlePublicKey : kHandlePrivateKey));
        }
        const int type = qxxCrypt_KeyType(hKey1);
        // Differing types are settled before unsupported ones: RSA against Ed25519 is
        // kKeyMismatch, while two Ed25519 keys give kCallFailed.
        if (type != qxxCrypt_KeyType(hKey2)) return kKeyMismatch;
        if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC) return kCallFailed;
        return qxxCrypt_CheckKeyMatch(hKey1, keyOf(hKey2));
    });
}

int qxxCrypt_KeyGetModulus(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_n, out);
}

int qxxCrypt_KeyGetExponent(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_e, out);
}

int qxxCrypt_KeyGetPrivateExponent(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_d, out);
}

int qxxCrypt_KeyGetPrime1(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_p, out);
}

int qxxCrypt_KeyGetPrime2(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_q, out);
}

int qxxCrypt_KeyGetExponent1(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_dmp1, out);
}

int qxxCrypt_KeyGetExponent2(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_dmq1, out);
}

int qxxCrypt_KeyGetCoefficient(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    return readNumber(hKey, rsaOf, RSA_get0_iqmp, out);
}

int qxxCrypt_KeyGetECCurve(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    // A group built from explicit parameters has no curve name and so no identifier; the empty
    // result then becomes kUnusableKey.
    return readProperty(hKey, ecKeyOf, out, [](const EC_KEY* ecKey) {
        return curveOid(EC_GROUP_get_curve_name(EC_KEY_get0_group(ecKey)));
    });
}

int qxxCrypt_KeyGetECPoint(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    // For P-256 this is 65 bytes: the 0x04 prefix and two coordinates of 32 bytes.
    return readProperty(hKey, ecKeyOf, out, [](const EC_KEY* ecKey) {
        return encodePoint(EC_KEY_get0_group(ecKey), EC_KEY_get0_public_key(ecKey));
    });
}

int qxxCrypt_KeyGetECPrivateValue(const QXXCryptHandle* hKey, QXXCryptBlob* out) {
    // Leading zeros are dropped, so the value can be shorter than the curve's field: a P-256 value
    // whose top byte is zero comes out as 31 bytes or fewer.
    return readNumber(hKey, ecKeyOf, EC_KEY_get0_private_key, out);
}

int QXXCrypt_GetRSAModulus(const QXXCryptHandle* hKey, QXXCryptBlob* modulus) {
    return qxxCrypt_KeyGetModulus(hKey, modulus);
}

}  // namespace vela
