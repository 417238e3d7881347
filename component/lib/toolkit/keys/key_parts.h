// The RSA and EC objects inside a key, and the numbers and points that they are made of.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>

#include "support/bytes.h"
#include "support/owned.h"
#include "toolkit/keys/key.h"

namespace vela {

using NumberPtr = Owned<BIGNUM, BN_clear_free>;
using RsaPtr = Owned<RSA, RSA_free>;
using EcKeyPtr = Owned<EC_KEY, EC_KEY_free>;
using PointPtr = Owned<EC_POINT, EC_POINT_free>;

/// Lends the key's RSA or EC object; NULL for a key of another algorithm.
RSA* rsaOf(const EVP_PKEY* key);
EC_KEY* ecKeyOf(const EVP_PKEY* key);

/// Moves the object into a new key; NULL on failure. A token's method must be set before, or OpenSSL will
/// work on a copy without it.
KeyPtr keyFrom(RsaPtr rsa);
KeyPtr keyFrom(EcKeyPtr ecKey);

/// From big-endian bytes. Throws std::bad_alloc.
NumberPtr numberFrom(ByteView bytes);

/// Big-endian, without leading zeros.
SecretBytes bytesOfNumber(const BIGNUM* number);

/// Throws std::bad_alloc.
RsaPtr newRsaPublicKey(ByteView modulus, ByteView exponent);

struct NamedCurve {
    int nid;
    int bits;
};

/// The curves on which keys are made.
inline constexpr NamedCurve kNamedCurves[] = {
    {NID_X9_62_prime256v1, 256}, {NID_secp384r1, 384}, {NID_secp521r1, 521}};

/// The DER OBJECT IDENTIFIER of a curve; empty for one that has none.
Bytes curveOid(int curve);

/// The NID of one of the kNamedCurves from its DER OBJECT IDENTIFIER; NID_undef for anything else.
int curveFromOid(ByteView der);

/// An empty key on a named curve. Throws std::bad_alloc.
EcKeyPtr newEcKey(int curve);

/// Sets the public point from its octets, bare or wrapped in an OCTET STRING; false when they are no point
/// of the key's curve, or the point at infinity.
bool setPublicPoint(EC_KEY* key, ByteView octets);

/// The uncompressed octets of a point; empty on failure.
Bytes encodePoint(const EC_GROUP* group, const EC_POINT* point);

}  // namespace vela
