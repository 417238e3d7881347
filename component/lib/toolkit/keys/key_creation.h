// New keys, generated or put together from their parts. Numbers are big-endian. A curve is given as its DER
// OBJECT IDENTIFIER and must be P-256, P-384 or P-521. A missing part, another curve or a point that is not
// on the curve gives kBadArgument; parts that make no key give kKeyConstructionFailed.
#pragma once

#include "toolkit/core/handle.h"
#include "toolkit/keys/key.h"

namespace vela {

/// 256, 384 and 521 bits give an EC key, any other size an RSA key with the exponent 65537.
int QXXCrypt_GenerateKeyPair(int bits, int reserved, QXXCryptHandle** out);

/// The point may be wrapped in an OCTET STRING.
int QXXCrypt_CreateECPublicKey(const void* point, int length, const void* curve, int curveLength,
                               int reserved, QXXCryptHandle** out);
int QXXCrypt_CreateECPrivateKey(const void* value, int length, const void* curve, int curveLength,
                                int reserved, QXXCryptHandle** out);

int QXXCrypt_CreateRSAPublicKey(const void* n, int nLength, const void* e, int eLength, int reserved,
                                QXXCryptHandle** out);
int QXXCrypt_CreateRSAPrivateKey(const void* p, int pLength, const void* q, int qLength, const void* e,
                                 int eLength, int reserved, QXXCryptHandle** out);

/// The larger prime becomes the key's first.
int qxxCrypt_RSAKeyFromPrimes(ByteView p, ByteView q, ByteView e, KeyPtr& key);

/// The public half of an RSA or EC key. It works in memory even when the private key is on a token, and
/// outlives it.
int QXXCrypt_GetPublicKey(const QXXCryptHandle* hPriKey, QXXCryptHandle** out);

}  // namespace vela
