/*
 * Converts between byte strings and OpenSSL's numbers, points, curves and keys, for the code that
 * builds or reads keys. Input that does not fit is reported by the return value, as NULL, false,
 * NID_undef or empty bytes, while a failed allocation of a number, point, RSA or EC object throws
 * std::bad_alloc.
 */
#include "toolkit/keys/key_parts.h"

#include <openssl/objects.h>

#include <algorithm>
#include <new>

#include "toolkit/core/der.h"

namespace vela {
namespace {

/// The lengths of the header of an OCTET STRING that holds a point; only P-521 needs the longer one.
constexpr std::size_t kOctetStringHeaders[] = {2, 3};

bool setBarePoint(EC_KEY* key, ByteView octets) {
    const EC_GROUP* group = EC_KEY_get0_group(key);
    const PointPtr point{EC_POINT_new(group)};
    if (!point) throw std::bad_alloc{};
    // Decoding fails for a point off the curve. Infinity decodes, from a single zero byte, but is
    // no public key. The key is changed last, so a failed attempt leaves it ready for another.
    return EC_POINT_oct2point(group, point.get(), octets.data(), octets.size(), nullptr) &&
           !EC_POINT_is_at_infinity(group, point.get()) && EC_KEY_set_public_key(key, point.get());
}

}  // namespace

// OpenSSL lends both objects as const, though it takes them as mutable even to verify a signature.

RSA* rsaOf(const EVP_PKEY* key) {
    // Testing the type first keeps OpenSSL from queueing an error for a key of another algorithm.
    // RSA-PSS keys have an id of their own and give NULL too.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return nullptr;
    return const_cast<RSA*>(EVP_PKEY_get0_RSA(key));
}

EC_KEY* ecKeyOf(const EVP_PKEY* key) {
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) return nullptr;
    return const_cast<EC_KEY*>(EVP_PKEY_get0_EC_KEY(key));
}

KeyPtr keyFrom(RsaPtr rsa) {
    KeyPtr key{EVP_PKEY_new()};
    // EVP_PKEY_set1_RSA takes its own reference, so the caller's owner can still drop its one.
    if (!key || !rsa || !EVP_PKEY_set1_RSA(key.get(), rsa.get())) return nullptr;
    return key;
}

KeyPtr keyFrom(EcKeyPtr ecKey) {
    KeyPtr key{EVP_PKEY_new()};
    if (!key || !ecKey || !EVP_PKEY_set1_EC_KEY(key.get(), ecKey.get())) return nullptr;
    return key;
}

NumberPtr numberFrom(ByteView bytes) {
    NumberPtr number{BN_bin2bn(bytes.data(), lengthOf(bytes), nullptr)};
    if (!number) throw std::bad_alloc{};
    return number;
}

SecretBytes bytesOfNumber(const BIGNUM* number) {
    // The result has no leading zeros or fixed width: 65537 gives the three bytes 01 00 01, and 0
    // gives none.
    SecretBytes bytes(BN_num_bytes(number));
    BN_bn2bin(number, bytes.data());
    return bytes;
}

RsaPtr newRsaPublicKey(ByteView modulus, ByteView exponent) {
    NumberPtr n = numberFrom(modulus);
    NumberPtr e = numberFrom(exponent);
    RsaPtr rsa{RSA_new()};
    if (!rsa) throw std::bad_alloc{};
    // The RSA object now owns both numbers; the missing private exponent makes it a public key.
    RSA_set0_key(rsa.get(), n.release(), e.release(), nullptr);
    return rsa;
}

Bytes curveOid(int curve) {
    Bytes der;
    if (curve == NID_undef || encodeDer(OBJ_nid2obj(curve), i2d_ASN1_OBJECT, der) != kOk) return {};
    return der;
}

int curveFromOid(ByteView der) {
    for (const NamedCurve& curve : kNamedCurves) {
        if (std::ranges::equal(curveOid(curve.nid), der)) return curve.nid;
    }
    return NID_undef;
}

EcKeyPtr newEcKey(int curve) {
    EcKeyPtr key{EC_KEY_new_by_curve_name(curve)};
    if (!key) throw std::bad_alloc{};
    return key;
}

bool setPublicPoint(EC_KEY* key, ByteView octets) {
    // An uncompressed point begins with the tag of an OCTET STRING too. Their lengths tell them apart.
    if (setBarePoint(key, octets)) return true;
    // For P-256 a bare point has 65 bytes and a wrapped one 67, so the first attempt fails and
    // skipping 2 succeeds. For P-521 the 133 bytes need a long-form length, hence 3.
    return std::ranges::any_of(kOctetStringHeaders, [&](std::size_t header) {
        return octets.size() > header && octets[0] == V_ASN1_OCTET_STRING &&
               setBarePoint(key, octets.subspan(header));
    });
}

Bytes encodePoint(const EC_GROUP* group, const EC_POINT* point) {
    if (!group || !point) return {};
    // The first call only measures, the second writes; a failure returns 0 and so leaves the
    // result empty.
    Bytes octets(EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr));
    octets.resize(EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, octets.data(),
                                     octets.size(), nullptr));
    return octets;
}

}  // namespace vela
