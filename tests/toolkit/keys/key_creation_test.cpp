/*
 * Builds RSA and EC keys from their raw numbers, generates them by size, and checks what the
 * property readers and the key comparison say about the results. Most tests take a fixture key
 * apart with the property readers, put it together again with the creating functions, and compare
 * the DER with the fixture's public key. A handle is reused for several results in a test, so a
 * step sees what the step before it left there. Refusals are told apart by code: an argument that
 * cannot be read, numbers that make no key, or a handle of the wrong kind.
 */
#include "toolkit/keys/key_creation.h"

#include <gtest/gtest.h>

#include "toolkit/keys/calls.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/key_properties.h"

namespace vela {
namespace {

using namespace test;

// Curves travel as complete DER object identifiers, tag and length included. The curve reader
// returns the same form, so its answer can be handed straight to a creating function.
constexpr char kP256[] = "06082A8648CE3D030107";
constexpr char kP384[] = "06052B81040022";
constexpr char kP521[] = "06052B81040023";
constexpr char kSecp256k1[] = "06052B8104000A";

// Reads one property as bytes. A failure is recorded with EXPECT, because ASSERT needs a function
// that returns void; the caller then goes on with whatever bytes the outcome holds.
template <class Reader>
std::string part(Reader reader, const HandlePtr& key) {
    const Outcome outcome = withBlob(reader, key.get());
    EXPECT_EQ(outcome.result, kOk);
    return outcome.bytes;
}

/// Calls one of the creating functions that take two parts.
template <class Creator>
int create(Creator creator, std::string_view first, std::string_view second, HandlePtr& key) {
    // Lengths are passed next to the pointers, so a part may contain zero bytes, and an empty part
    // arrives as a valid pointer with length 0.
    return creator(first.data(), lengthOf(first), second.data(), lengthOf(second), 0, outPtr(key));
}

int fromPrimes(std::string_view p, std::string_view q, std::string_view e, HandlePtr& key) {
    return QXXCrypt_CreateRSAPrivateKey(p.data(), lengthOf(p), q.data(), lengthOf(q), e.data(), lengthOf(e),
                                        0, outPtr(key));
}

// The second key goes in as the bare EVP_PKEY inside its handle. The cast is unchecked, so the
// handle has to be one that holds a key.
int match(const HandlePtr& key, const HandlePtr& other) {
    return qxxCrypt_CheckKeyMatch(key.get(), static_cast<EVP_PKEY*>(other->object));
}

// With 53, 61 and 17 the modulus is 53 * 61 = 3233 = 0x0CA1. The private exponent is the inverse
// of 17 modulo 52 * 60 = 3120, which is 2753 = 0x0AC1; modulo the least common multiple 780 it
// would be 413 instead. The larger prime comes out as prime 1 although it was passed second, and
// the other values follow that order: 2753 mod 60 = 53 = 0x35, 2753 mod 52 = 49 = 0x31, and the
// inverse of 53 modulo 61 is 38 = 0x26.
TEST(KeyCreation, WorksOutTheTextbookRsaKeyWithItsPrimesInOrder) {
    HandlePtr key;
    ASSERT_EQ(fromPrimes("\x35", "\x3D", "\x11", key), kOk);  // 53, 61 and 17.
    const struct {
        decltype(qxxCrypt_KeyGetModulus)* reader;
        const char* hex;
    } parts[] = {
        {QXXCrypt_GetRSAModulus, "0CA1"},
        {qxxCrypt_KeyGetExponent, "11"},
        {qxxCrypt_KeyGetPrivateExponent, "0AC1"},
        {qxxCrypt_KeyGetPrime1, "3D"},
        {qxxCrypt_KeyGetPrime2, "35"},
        {qxxCrypt_KeyGetExponent1, "35"},
        {qxxCrypt_KeyGetExponent2, "31"},
        {qxxCrypt_KeyGetCoefficient, "26"},
    };
    for (const auto& [reader, hex] : parts) EXPECT_EQ(toHex(part(reader, key)), hex);
    // A modulus of two bytes has no room for a padded digest.
    EXPECT_EQ(operate(QXXCrypt_PureSign, key, "", kSignHashFirst), Outcome{kBadArgument})
        << "too small to sign";

    // An empty prime is a bad argument, while the numbers below are readable but make no key:
    // equal primes, an exponent 3 that divides 3120 and so has no inverse, and 1 as a prime.
    EXPECT_EQ(fromPrimes("\x35", "", "\x11", key), kBadArgument);
    EXPECT_EQ(fromPrimes("\x35", "\x35", "\x11", key), kKeyConstructionFailed);
    EXPECT_EQ(fromPrimes("\x35", "\x3D", "\x03", key), kKeyConstructionFailed);
    EXPECT_EQ(fromPrimes("\x01", "\x3D", "\x11", key), kKeyConstructionFailed);
}

TEST(KeyCreation, RebuildsAnRsaKeyFromItsParts) {
    const HandlePtr source = privateKey("rsa");
    const std::string e = part(source->keyOps->exponent, source);
    HandlePtr key;
    // The primes go in with the second one first, so the key is right only if creation sorts out
    // their order and derives the remaining values to match.
    ASSERT_EQ(fromPrimes(part(qxxCrypt_KeyGetPrime2, source), part(qxxCrypt_KeyGetPrime1, source), e, key),
              kOk);
    EXPECT_EQ(throughOpenssl("rsa -inform DER -check -noout", derOf(key)), "RSA key ok\n");

    const std::string expected = derOf(publicKey("rsa"));
    HandlePtr half;
    ASSERT_EQ(QXXCrypt_GetPublicKey(key.get(), outPtr(half)), kOk);
    EXPECT_EQ(derOf(half), expected);
    ASSERT_EQ(create(QXXCrypt_CreateRSAPublicKey, part(source->keyOps->modulus, source), e, half), kOk);
    EXPECT_EQ(derOf(half), expected);
    // The size is in bytes: 256 for a modulus of 2048 bits.
    EXPECT_EQ(half->keyOps->size(half.get()), 256);
    EXPECT_EQ(create(QXXCrypt_CreateRSAPublicKey, "", e, half), kBadArgument);
}

TEST(KeyCreation, RebuildsAnEcKeyFromItsParts) {
    const struct {
        // The header is what a DER OCTET STRING puts before the uncompressed point. A P-256 point
        // has 1 + 2 * 32 = 65 = 0x41 bytes and a P-384 point 1 + 2 * 48 = 97 = 0x61. A P-521 point
        // has 1 + 2 * 66 = 133 = 0x85, which is over 127 and needs the long length form 81 85.
        const char *name, *curve, *octetStringHeader;
    } cases[] = {{"ec256", kP256, "0441"}, {"ec384", kP384, "0461"}, {"ec521", kP521, "048185"}};
    for (const auto& [name, curveHex, header] : cases) {
        SCOPED_TRACE(name);
        const HandlePtr source = privateKey(name);
        const std::string expected = derOf(publicKey(name));
        const std::string curve = fromHex(curveHex);
        EXPECT_EQ(part(qxxCrypt_KeyGetECCurve, source), curve);

        HandlePtr key;
        HandlePtr half;
        ASSERT_EQ(
            create(QXXCrypt_CreateECPrivateKey, part(qxxCrypt_KeyGetECPrivateValue, source), curve, key),
            kOk);
        ASSERT_EQ(QXXCrypt_GetPublicKey(key.get(), outPtr(half)), kOk);
        EXPECT_EQ(derOf(half), expected);

        const std::string point = part(qxxCrypt_KeyGetECPoint, source);
        // A public point is accepted both bare and wrapped in its OCTET STRING, and both give the
        // same key.
        for (const std::string& form : {point, fromHex(header) + point}) {
            ASSERT_EQ(create(QXXCrypt_CreateECPublicKey, form, curve, half), kOk);
            EXPECT_EQ(derOf(half), expected);
        }
    }
}

TEST(KeyCreation, RefusesWhatIsNoEcKey) {
    const std::string point = part(qxxCrypt_KeyGetECPoint, publicKey("ec256"));
    std::string offCurve = point;
    // Changing the lowest bit of the Y coordinate keeps the length and the leading 04 right, so
    // the curve equation alone can give the point away.
    offCurve.back() ^= 1;
    HandlePtr key;
    // The short inputs are the point at infinity (00), a lone 04 with nothing after it, and the
    // point at infinity wrapped in an OCTET STRING (04 01 00).
    for (const std::string& bad : {offCurve, fromHex("00"), fromHex("04"), fromHex("040100")}) {
        EXPECT_EQ(create(QXXCrypt_CreateECPublicKey, bad, fromHex(kP256), key), kBadArgument) << toHex(bad);
    }
    EXPECT_EQ(create(QXXCrypt_CreateECPublicKey, point, fromHex(kP384), key), kBadArgument);
    // The private value is the byte 0x31, which is in range, so it is the curve that is refused.
    EXPECT_EQ(create(QXXCrypt_CreateECPrivateKey, "1", fromHex(kSecp256k1), key), kBadArgument);
    // A private value must lie between 1 and the order of the curve less 1. Zero is below that
    // range and 32 bytes of FF are above it.
    for (const std::string& bad : {fromHex("00"), std::string(32, '\xFF')}) {
        EXPECT_EQ(create(QXXCrypt_CreateECPrivateKey, bad, fromHex(kP256), key), kKeyConstructionFailed);
    }
}

TEST(KeyCreation, GeneratesByTheSize) {
    HandlePtr key;
    // These three sizes select a curve. The DER must contain the curve's identifier, which shows
    // that the key names its curve.
    for (const auto& [bits, curve] : {std::pair{256, kP256}, {384, kP384}, {521, kP521}}) {
        ASSERT_EQ(QXXCrypt_GenerateKeyPair(bits, 0, outPtr(key)), kOk);
        EXPECT_EQ(key->keyOps->type(key.get()), EVP_PKEY_EC);
        EXPECT_NE(derOf(key).find(fromHex(curve)), std::string::npos);
    }
    // 512 is close to 521 but is no curve size, so it gives an RSA key, of 512 / 8 = 64 bytes.
    ASSERT_EQ(QXXCrypt_GenerateKeyPair(512, 0, outPtr(key)), kOk);
    EXPECT_EQ(key->keyOps->type(key.get()), EVP_PKEY_RSA);
    EXPECT_EQ(qxxCrypt_KeySize(key.get()), 64);
    EXPECT_EQ(toHex(part(qxxCrypt_KeyGetExponent, key)), "010001");
    for (const int bits : {-1, 0, 100, 1 << 20}) {
        EXPECT_EQ(QXXCrypt_GenerateKeyPair(bits, 0, outPtr(key)), kKeyConstructionFailed) << bits;
    }
}

// Three refusals are kept apart: a key without the property is unusable, a certificate is the
// wrong type of handle, and null is a bad argument.
TEST(KeyProperties, AreRefusedWhereTheKeyHasNone) {
    const HandlePtr rsa = publicKey("rsa");
    const HandlePtr ec = publicKey("ec256");
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetModulus, ec.get()), Outcome{kUnusableKey});
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetECPoint, rsa.get()), Outcome{kUnusableKey});
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetPrime1, rsa.get()), Outcome{kUnusableKey});
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetECPrivateValue, ec.get()), Outcome{kUnusableKey});
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetModulus, certificate("rsa").get()), Outcome{kWrongHandleType});
    EXPECT_EQ(withBlob(qxxCrypt_KeyGetModulus, nullptr), Outcome{kBadArgument});

    // One byte less than the modulus of 256 bytes needs. The length stays at 255 here, whereas
    // signing into a short buffer writes the needed length back.
    std::uint8_t buffer[255];
    QXXCryptBlob small{sizeof buffer, buffer};
    EXPECT_EQ(qxxCrypt_KeyGetModulus(rsa.get(), &small), kBufferTooSmall);
    EXPECT_EQ(small.length, 255);
}

TEST(KeyMatch, NeedsTheVerySameKey) {
    const char* const names[] = {"rsa", "leaf", "ec256", "ec384"};
    for (const char* name : names) {
        const HandlePtr key = privateKey(name);
        for (const char* other : names) {
            // Comparing the names as pointers is enough, because both loops walk the same array
            // and equal pointers mean the same element.
            EXPECT_EQ(match(key, publicKey(other)), name == other ? kOk : kKeyMismatch)
                << name << ' ' << other;
        }
        // A null key counts as a mismatch, not as a bad argument.
        EXPECT_EQ(qxxCrypt_CheckKeyMatch(key.get(), nullptr), kKeyMismatch);
    }

    HandlePtr other;
    ASSERT_EQ(QXXCrypt_GenerateKeyPair(256, 0, outPtr(other)), kOk);
    EXPECT_EQ(match(other, publicKey("ec256")), kKeyMismatch) << "the same curve";
    const HandlePtr rsa = privateKey("rsa");
    // The same modulus with the exponent 3: comparing the moduli alone would take this for a
    // match.
    ASSERT_EQ(create(QXXCrypt_CreateRSAPublicKey, part(qxxCrypt_KeyGetModulus, rsa), "\x03", other), kOk);
    EXPECT_EQ(match(rsa, other), kKeyMismatch) << "the same modulus";
}

}  // namespace
}  // namespace vela
