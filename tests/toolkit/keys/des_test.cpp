/*
 * Checks the DES functions at three levels: one raw block against a published example, two-key CBC
 * decryption fed in pieces, and the general call that picks the cipher from the key size. The last
 * two are compared with openssl. The general call pads when it encrypts but leaves the padding in
 * place when it decrypts.
 */
#include "toolkit/keys/des.h"

#include <gtest/gtest.h>

#include "toolkit/keys/calls.h"

namespace vela {
namespace {

using namespace test;

constexpr std::string_view kKey = "0123456789abcdefghijklmn";
constexpr std::string_view kIv = "ABCDEFGH";
// Two whole 8-byte blocks, so padding adds a full third one.
constexpr std::string_view kText = "sixteen letters.";

std::string opensslEncrypts(const std::string& options, std::string_view key) {
    return throughOpenssl(
        "enc -provider default -provider legacy " + options + " -K " + toHex(key) + " -iv " + toHex(kIv),
        kText);
}

Outcome crypt(bool cbc, std::string_view key, std::string_view in, bool encrypt) {
    // withBlock passes the output pointers last, but this function wants the direction after them,
    // so the lambda reorders the arguments.
    return withBlock([&](std::uint8_t** out, int* length) {
        return qxxCrypt_DESCrypt(cbc, key.data(), lengthOf(key), kIv.data(), 0, in.data(), lengthOf(in), out,
                                 length, encrypt);
    });
}

TEST(Des, MatchesThePublishedBlock) {
    DES_key_schedule schedule;
    qxxCrypt_DESKeySchedule(bytesOf(fromHex("133457799BBCDFF1")).data(), &schedule);
    std::uint32_t words[2];
    // The block travels as two 32-bit halves, high half first. The final argument is 1 to encrypt
    // and 0 to decrypt.
    qxxCrypt_DESBlock(0x01234567, 0x89ABCDEF, words, &schedule, 1);
    EXPECT_EQ(words[0], 0x85E81354);
    EXPECT_EQ(words[1], 0x0F0AB405U);
    qxxCrypt_DESBlock(words[0], words[1], words, &schedule, 0);
    EXPECT_EQ(words[0], 0x01234567U);
    EXPECT_EQ(words[1], 0x89ABCDEF);
}

TEST(Des, DecryptsTwoKeyCbcInPieces) {
    const std::string ciphertext = opensslEncrypts("-des-ede-cbc -nopad", kKey.substr(0, 16));
    const std::uint8_t* key = bytesOf(kKey).data();
    const std::uint8_t* in = bytesOf(ciphertext).data();
    // A copy that can be written to, since the function leaves the last ciphertext block here.
    // That is what lets the next call continue the chain.
    Bytes iv(kIv.begin(), kIv.end());
    Bytes out(16);
    EXPECT_EQ(qxxCrypt_DES2CBCDecrypt(key, iv.data(), out.data(), in, 8), kOk);
    // Neither an empty piece nor the refused one of 7 bytes may change the IV; otherwise the
    // second block would decrypt wrongly.
    EXPECT_EQ(qxxCrypt_DES2CBCDecrypt(key, iv.data(), nullptr, nullptr, 0), kOk);
    EXPECT_EQ(qxxCrypt_DES2CBCDecrypt(key, iv.data(), out.data() + 8, in + 8, 7), kBadArgument);
    EXPECT_EQ(qxxCrypt_DES2CBCDecrypt(key, iv.data(), out.data() + 8, in + 8, 8), kOk);
    EXPECT_EQ(textOf(out), kText);
    EXPECT_EQ(textOf(iv), ciphertext.substr(8));
}

TEST(Des, CryptPadsAndLeavesThePadding) {
    // A key of 24 bytes is expected to mean CBC even though `cbc` is false.
    const struct {
        bool cbc;
        std::size_t keySize;
        const char* option;
    } cases[] = {{true, 8, "-des-cbc"},
                 {false, 8, "-des-ecb"},
                 {false, 24, "-des-ede3-cbc"},
                 {true, 16, "-des-ede-cbc"}};
    for (const auto& [cbc, keySize, option] : cases) {
        const std::string_view key = kKey.substr(0, keySize);
        const std::string expected = opensslEncrypts(option, key);
        EXPECT_EQ(crypt(cbc, key, kText, true), success(expected)) << option;
        // Eight bytes of value 8, the padding, stay behind the 16 bytes of text.
        EXPECT_EQ(crypt(cbc, key, expected, false), success(std::string{kText} + std::string(8, 8)))
            << option;
    }
}

TEST(Des, CryptRefusesAShortKeyAndABrokenBlock) {
    // The refusal of a 12-byte key is also printed. The outcome is stored first, so that the
    // capture ends before anything is compared.
    testing::internal::CaptureStdout();
    const Outcome outcome = crypt(true, kKey.substr(0, 12), kText, true);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("EVP_CipherInit error"));
    EXPECT_EQ(outcome, Outcome{kEncryptionFailed});
    EXPECT_EQ(crypt(true, kKey, kText.substr(1), false), Outcome{kEncryptionFailed});
}

}  // namespace
}  // namespace vela
