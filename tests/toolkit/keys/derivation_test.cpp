/*
 * Checks how keys are derived from passwords and from ECDH secrets, against published vectors and
 * the openssl command line. derive joins key and IV into one string, so a vector can be compared
 * wherever it is split between the two. agree does the same service for two key handles, and its
 * expected values are built by hashing a counter, the shared secret and the extra info.
 */
#include "toolkit/keys/derivation.h"

#include <gtest/gtest.h>

#include "toolkit/keys/calls.h"
#include "toolkit/keys/ecdh.h"
#include "toolkit/keys/key_creation.h"

namespace vela {
namespace {

using namespace test;

/// The key, then the IV.
Outcome derive(const char* password, std::string_view salt, int iterations, int flags, int keySize,
               int ivSize) {
    Bytes key(keySize);
    Bytes iv(ivSize);
    const int result = qxxCrypt_DeriveKeyIV(password, -1, salt.data(), lengthOf(salt), iterations, flags,
                                            key.data(), keySize, iv.data(), ivSize);
    return result == kOk ? success(std::string{textOf(key)}.append(textOf(iv))) : Outcome{result};
}

Outcome agree(const HandlePtr& key, const HandlePtr& peer, int flags, int length,
              std::string_view info = {}) {
    Block<std::uint8_t> out;
    const int result = QXXCrypt_ECDHComputeKey(key.get(), peer.get(), info.data(), lengthOf(info), length,
                                               flags, outPtr(out));
    // The call reports no length, so the requested one tells how much to read. The calls that are
    // meant to fail ask for no more than 0 bytes.
    return {result, std::string{textOf(out.get(), length)}};
}

TEST(PasswordDerivation, Pbkdf2MatchesRfc6070) {
    // The vector has 25 bytes. Cutting it at 17 makes the IV run across the end of the first
    // 20-byte SHA-1 block.
    EXPECT_EQ(derive("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, kDerivePbkdf2,
                     17, 8),
              success(fromHex("3D2EEC4FE41C849B80C8D83662C0E44A8B291A964CF2F07038")));
    // An iteration count of 0 has to act as 1.
    for (const int iterations : {1, 0}) {
        EXPECT_EQ(derive("password", "salt", iterations, kDeriveDefault, 20, 0),
                  success(fromHex("0C60C80F961F0E71F3A9B524AF6012062FE037A6")));
    }
    const std::string expected = openssl(
        "kdf -binary -keylen 1100 -kdfopt digest:SHA1 -kdfopt pass: -kdfopt salt: -kdfopt iter:2 PBKDF2");
    // A null password and an empty salt are valid. The output is one stream of 1092 + 8 = 1100
    // bytes, or 55 SHA-1 blocks.
    EXPECT_EQ(derive(nullptr, {}, 2, kDerivePbkdf2, 1092, 8), success(expected));
}

TEST(PasswordDerivation, Pbkdf1GivesAtMostOneDigest) {
    EXPECT_EQ(derive("password", fromHex("7884010CBC1B66C5"), 1000, kDerivePbkdf1, 8, 8),
              success(fromHex("DC19847E05C64D2FAF10EBFB4A3D2A20")));
    // One round hashes password and salt together, so "ab" and "c" give the MD5 of "abc". The 12 +
    // 4 bytes use up that digest.
    EXPECT_EQ(derive("ab", "c", 0, kDerivePbkdf1 | kHashMd5, 12, 4),
              success(fromHex("900150983CD24FB0D6963F7D28E17F72")));
    EXPECT_EQ(derive(nullptr, {}, 1, kDerivePbkdf1 | kHashMd5, 16, 0),
              success(fromHex("D41D8CD98F00B204E9800998ECF8427E")));
    // 16 + 5 = 21 bytes, one more than SHA-1 gives.
    EXPECT_EQ(derive("password", "salt", 1, kDerivePbkdf1, 16, 5), Outcome{kBadArgument});
    EXPECT_EQ(derive("password", "salt", 1, kDerivePbkdf1 | 7, 8, 8), Outcome{kBadArgument});
    EXPECT_EQ(derive("password", "salt", 1, kDerivePbkdf1 | kDerivePbkdf2, 8, 8), Outcome{kBadArgument});
}

TEST(ConcatenationKdf, MatchesRfc7518) {
    const std::string secret = fromHex("9E53FF5571963B1D2014F178C83DFCF26D303FF82ACE50028BCC642EA8335D19");
    const std::string info = fromHex("000000074131323847434D00000005416C69636500000003426F6200000080");
    Bytes key(16);
    // This function returns 1 for success and 0 for failure, unlike the result codes elsewhere.
    ASSERT_EQ(qxxECDH_KDF_NIST(key.data(), 16, secret.data(), 32, info.data(), lengthOf(info), EVP_sha256()),
              1);
    EXPECT_EQ(toHex(textOf(key)), "56AA8DEAF8236D205C2228CD71A7101A");
    // One byte above 2^30. The refusal has to come before anything is written, as `key` holds 16
    // bytes.
    EXPECT_EQ(qxxECDH_KDF_NIST(key.data(), (1 << 30) + 1, secret.data(), 32, nullptr, 0, EVP_sha256()), 0);
}

TEST(Ecdh, AgreesWithOpenssl) {
    for (const auto& [name, bits] : {std::pair{"ec256", 256}, {"ec384", 384}, {"ec521", 521}}) {
        SCOPED_TRACE(name);
        HandlePtr ephemeral;
        HandlePtr peer;
        ASSERT_EQ(QXXCrypt_GenerateKeyPair(bits, 0, outPtr(ephemeral)), kOk);
        ASSERT_EQ(QXXCrypt_GetPublicKey(ephemeral.get(), outPtr(peer)), kOk);
        const std::string secret = throughOpenssl(
            "pkeyutl -derive -peerform DER -peerkey /dev/stdin -inkey " + pki(name) + ".key", derOf(peer));

        const HandlePtr key = privateKey(name);
        // The raw secret is as long as a field element: 32, 48 and 66 bytes, the last from (521 +
        // 7) / 8. SHA-384 is expected to give it underived too, just as the default does.
        EXPECT_EQ(agree(key, peer, kHashDefault, (bits + 7) / 8), success(secret));
        EXPECT_EQ(agree(key, peer, kHashSha384, (bits + 7) / 8), success(secret));

        const auto block = [&](const std::string& hash, const char* counter, const char* info) {
            return throughOpenssl("dgst -binary -" + hash, fromHex(counter) + secret + info);
        };
        EXPECT_EQ(agree(key, peer, kHashSha1, 20), success(block("sha1", "00000001", "")));
        // 33 bytes take the whole first SHA-256 block and one byte of the second, for which the
        // counter goes up to 2.
        EXPECT_EQ(agree(key, peer, kHashSha256, 33, "info"),
                  success(block("sha256", "00000001", "info") + block("sha256", "00000002", "info")[0]));
    }
}

TEST(Ecdh, NeedsTwoKeysOfOneCurve) {
    const HandlePtr key = privateKey("ec256");
    // The code tells the causes apart: two curves that differ, a key that is not EC on either
    // side, a private key in place of the public one, and a negative length.
    EXPECT_EQ(agree(key, publicKey("ec384"), 0, 0), Outcome{kCallFailed});
    EXPECT_EQ(agree(key, publicKey("rsa"), 0, 0), Outcome{kUnusableKey});
    EXPECT_EQ(agree(privateKey("rsa"), publicKey("ec256"), 0, 0), Outcome{kUnusableKey});
    EXPECT_EQ(agree(key, key, 0, 0), Outcome{kWrongHandleType});
    EXPECT_EQ(agree(key, publicKey("ec256"), kHashSha1, -1), Outcome{kBadArgument});
}

}  // namespace
}  // namespace vela
