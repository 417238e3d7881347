/*
 * Makes keys from a size, from a caller's numbers or from an existing private key, and gives them
 * out as handles. The entry points check their arguments and turn bytes into OpenSSL numbers and
 * points; the local builders answer NULL when these make no key. That NULL travels through keyFrom
 * to handOut, which alone turns it into kKeyConstructionFailed for most paths. Functions that
 * start from a size or from bytes call QXXCrypt_Init before their first OpenSSL call.
 */
#include "toolkit/keys/key_creation.h"

#include <new>
#include <utility>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key_parts.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

// Lets callers nest a builder that may fail, since a NULL key becomes an error code here and
// wrapKey is not called. Ownership moves on to wrapKey.
int handOut(KeyPtr key, int (*wrapKey)(KeyPtr, QXXCryptHandle**), QXXCryptHandle** out) {
    return key ? wrapKey(std::move(key), out) : kKeyConstructionFailed;
}

KeyPtr generateKey(int bits) {
    for (const NamedCurve& curve : kNamedCurves) {
        if (curve.bits == bits)
            return KeyPtr{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", OBJ_nid2sn(curve.nid))};
    }
    // OpenSSL would search for hours to make a larger key, and then refuse to use it.
    if (bits <= 0 || bits > OPENSSL_RSA_MAX_MODULUS_BITS) return nullptr;
    // The size is read as a variadic argument of type size_t, so the cast is required. The range
    // check above must come first, as a negative size would turn into a huge one.
    return KeyPtr{EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits))};
}

/// A number that OpenSSL works on in constant time; 0 without bytes.
NumberPtr secretNumber(ByteView bytes = {}) {
    NumberPtr number = numberFrom(bytes);
    BN_set_flags(number.get(), BN_FLG_CONSTTIME);
    return number;
}

/// NULL when the numbers make no key.
RsaPtr rsaFromPrimes(NumberPtr p, NumberPtr q, NumberPtr e) {
    const Owned<BN_CTX, BN_CTX_free> scratch{BN_CTX_new()};
    RsaPtr rsa{RSA_new()};
    if (!scratch || !rsa) throw std::bad_alloc{};

    const NumberPtr pLess1 = secretNumber();
    const NumberPtr qLess1 = secretNumber();
    const NumberPtr totient = secretNumber();
    // The modulus is public and needs no constant-time flag. The other results carry it, as do p
    // and q from the caller, because BN_mod_inverse picks its method by the flags of its inputs.
    NumberPtr n = numberFrom({});
    NumberPtr d = secretNumber();
    NumberPtr dP = secretNumber();
    NumberPtr dQ = secretNumber();
    NumberPtr qInverse = secretNumber();
    // With p = 11, q = 3 and e = 3: n = 33, the totient is 10 * 2 = 20, d = 7 since 3 * 7 = 21, dP
    // = 7 mod 10 = 7, dQ = 7 mod 2 = 1, and qInverse = 4 since 3 * 4 = 12 is 1 mod 11. An e that
    // shares a factor with the totient, such as 5 here, has no inverse and ends the chain; so do
    // two equal primes.
    const bool computed = BN_mul(n.get(), p.get(), q.get(), scratch.get()) &&
                          BN_sub(pLess1.get(), p.get(), BN_value_one()) &&
                          BN_sub(qLess1.get(), q.get(), BN_value_one()) &&
                          BN_mul(totient.get(), pLess1.get(), qLess1.get(), scratch.get()) &&
                          BN_mod_inverse(d.get(), e.get(), totient.get(), scratch.get()) &&
                          BN_mod(dP.get(), d.get(), pLess1.get(), scratch.get()) &&
                          BN_mod(dQ.get(), d.get(), qLess1.get(), scratch.get()) &&
                          BN_mod_inverse(qInverse.get(), q.get(), p.get(), scratch.get());
    if (!computed) return nullptr;

    // The set0 calls take over the numbers, hence release(). Nothing is released before all the
    // arithmetic has succeeded, so the early return above frees everything.
    RSA_set0_key(rsa.get(), n.release(), e.release(), d.release());
    RSA_set0_factors(rsa.get(), p.release(), q.release());
    RSA_set0_crt_params(rsa.get(), dP.release(), dQ.release(), qInverse.release());
    return rsa;
}

/// NULL for a value that is 0, or not below the order of the curve.
EcKeyPtr ecKeyFromValue(int curve, ByteView bytes) {
    EcKeyPtr key = newEcKey(curve);
    const EC_GROUP* group = EC_KEY_get0_group(key.get());
    const NumberPtr value = secretNumber(bytes);
    const PointPtr point{EC_POINT_new(group)};
    if (!point) throw std::bad_alloc{};
    // A private value lies between 1 and the order minus 1. With no other point given,
    // EC_POINT_mul multiplies the curve's generator, which yields the matching public point. Both
    // setters copy, so value and point are still freed here.
    if (BN_is_zero(value.get()) || BN_cmp(value.get(), EC_GROUP_get0_order(group)) >= 0 ||
        !EC_POINT_mul(group, point.get(), value.get(), nullptr, nullptr, nullptr) ||
        !EC_KEY_set_private_key(key.get(), value.get()) || !EC_KEY_set_public_key(key.get(), point.get())) {
        return nullptr;
    }
    return key;
}

// The public halves are built from their parts, because a duplicate would keep a token's method.

RsaPtr publicHalf(const RSA* rsa) {
    return newRsaPublicKey(bytesOfNumber(RSA_get0_n(rsa)), bytesOfNumber(RSA_get0_e(rsa)));
}

EcKeyPtr publicHalf(const EC_KEY* ecKey) {
    const EC_GROUP* group = EC_KEY_get0_group(ecKey);
    const EC_POINT* point = EC_KEY_get0_public_key(ecKey);
    EcKeyPtr half{EC_KEY_new()};
    if (!half) throw std::bad_alloc{};
    // A private key may lack its public point; the result is then NULL, and the caller reports
    // kKeyConstructionFailed. The setters copy the group and the point, so the half shares nothing
    // with the source key.
    if (!point || !EC_KEY_set_group(half.get(), group) || !EC_KEY_set_public_key(half.get(), point))
        return nullptr;
    // With this flag an encoded key names its curve by OID instead of spelling out the parameters.
    // A curve without a NID has no name to write.
    if (EC_GROUP_get_curve_name(group) != NID_undef) EC_KEY_set_asn1_flag(half.get(), OPENSSL_EC_NAMED_CURVE);
    return half;
}

}  // namespace

int QXXCrypt_GenerateKeyPair(int bits, int /*reserved*/, QXXCryptHandle** out) {
    return guarded([&] {
        // Checked before generation, so that a slow RSA search is not spent on a key that cannot
        // be returned.
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        return handOut(generateKey(bits), wrapPrivateKey, out);
    });
}

int QXXCrypt_CreateECPublicKey(const void* point, int length, const void* curve, int curveLength,
                               int /*reserved*/, QXXCryptHandle** out) {
    return guarded([&] {
        QXXCrypt_Init();
        const int nid = curveFromOid(bytesOf(curve, curveLength));
        const ByteView octets = bytesOf(point, length);
        if (nid == NID_undef || octets.empty() || !out) return kBadArgument;
        EcKeyPtr key = newEcKey(nid);
        if (!setPublicPoint(key.get(), octets)) {
            QX_DEBUG("SSL_F_SSL3_GET_CLIENT_KEY_EXCHANGE, ERR_R_EC_LIB");
            QX_TRACE();
            qxlog_hexdump(kLogDebug, "ecpoint", point, length);
            return kBadArgument;
        }
        return handOut(keyFrom(std::move(key)), wrapPublicKey, out);
    });
}

int QXXCrypt_CreateECPrivateKey(const void* value, int length, const void* curve, int curveLength,
                                int /*reserved*/, QXXCryptHandle** out) {
    return guarded([&] {
        QXXCrypt_Init();
        const int nid = curveFromOid(bytesOf(curve, curveLength));
        const ByteView bytes = bytesOf(value, length);
        if (nid == NID_undef || bytes.empty() || !out) return kBadArgument;
        // An empty value was refused above as kBadArgument, but a value of 0 or one equal to the
        // curve's order gets this far and gives kKeyConstructionFailed.
        return handOut(keyFrom(ecKeyFromValue(nid, bytes)), wrapPrivateKey, out);
    });
}

int QXXCrypt_CreateRSAPublicKey(const void* n, int nLength, const void* e, int eLength, int /*reserved*/,
                                QXXCryptHandle** out) {
    return guarded([&] {
        const ByteView modulus = bytesOf(n, nLength);
        const ByteView exponent = bytesOf(e, eLength);
        if (modulus.empty() || exponent.empty() || !out) return kBadArgument;
        QXXCrypt_Init();
        return handOut(keyFrom(newRsaPublicKey(modulus, exponent)), wrapPublicKey, out);
    });
}

int QXXCrypt_CreateRSAPrivateKey(const void* p, int pLength, const void* q, int qLength, const void* e,
                                 int eLength, int /*reserved*/, QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        KeyPtr key;
        QX_TRY(qxxCrypt_RSAKeyFromPrimes(bytesOf(p, pLength), bytesOf(q, qLength), bytesOf(e, eLength), key));
        return wrapPrivateKey(std::move(key), out);
    });
}

int qxxCrypt_RSAKeyFromPrimes(ByteView p, ByteView q, ByteView e, KeyPtr& key) {
    if (p.empty() || q.empty() || e.empty()) return kBadArgument;
    QXXCrypt_Init();
    NumberPtr larger = secretNumber(p);
    NumberPtr smaller = secretNumber(q);
    // The comparison is by value, so leading zero bytes do not matter. Given 3 and 11, the key
    // gets p = 11 and q = 3, the order in which rsaFromPrimes computes qInverse as the inverse of
    // q modulo p.
    if (BN_cmp(larger.get(), smaller.get()) < 0) std::swap(larger, smaller);
    key = keyFrom(rsaFromPrimes(std::move(larger), std::move(smaller), numberFrom(e)));
    return key ? kOk : kKeyConstructionFailed;
}

int QXXCrypt_GetPublicKey(const QXXCryptHandle* hPriKey, QXXCryptHandle** out) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        // The key is only lent by the handle and must not be freed here.
        QX_TRY(unwrapKey(hPriKey, "hPriKey", kHandlePrivateKey, key));
        if (!out) return kBadArgument;
        if (const RSA* rsa = rsaOf(key)) return handOut(keyFrom(publicHalf(rsa)), wrapPublicKey, out);
        if (const EC_KEY* ecKey = ecKeyOf(key))
            return handOut(keyFrom(publicHalf(ecKey)), wrapPublicKey, out);
        return kUnusableKey;
    });
}

}  // namespace vela
