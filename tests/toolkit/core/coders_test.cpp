#include "toolkit/core/coders.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/pem.h"
#include "toolkit/helpers.h"

namespace vela {
namespace {

using namespace std::literals;

std::string armoured(const std::string& label, const std::string& body) {
    return "-----BEGIN " + label + "-----\r\n" + body + "\r\n-----END " + label + "-----";
}

TEST(Pem, DecodesArmourOrBareBase64Strictly) {
    const struct {
        std::string text;
        int result;
        std::string bytes = {};
    } cases[] = {
        {" \n" + armoured("B", "QU\r\nJD") + "trailing", kOk, "ABC"},
        {"QQ==\r\n", kOk, "A"},
        {"Q U/", kOk, "\x43\xE5\x3F"},
        {"QUI=====", kOk, "AB"},
        {"QUJD\0!!!"s, kOk, "ABC"},
        {"QQ", kBadBase64},
        {"QUJD=", kBadBase64},
        {"QQ=\r\n", kBadBase64},
        {"QUJD====", kBadBase64},
        {"====", kBadBase64},
        {"QU\0D"s, kBadBase64},
        {"QU\xE4\x44", kBadBase64},
        {armoured("C", "QUJD"), kBadBase64},
        {armoured("A", "Proc-Type: 4,ENCRYPTED\r\nQUJD"), kMalformedData},
        {"-----BEGIN A-----\nQUJD\n-----END B-----\n", kMalformedData},
        {"-----BEGIN A-----" + std::string(20, ' '), kMalformedData},
        {"", kBadArgument},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        OwnedBlob out;
        EXPECT_EQ(QXXCrypt_PEMDecode(test.text.data(), lengthOf(test.text), &out, "A;B"), test.result);
        EXPECT_EQ(out.text(), test.bytes);
    }
    OwnedBlob out;
    EXPECT_EQ(QXXCrypt_PEMDecode("-", 1, &out, std::string(111, 'L').c_str()), kMalformedData);
}

TEST(Pem, EncodesAsOpenSslDoes) {
    const rig::TempDir dir;
    for (const int size : {1, 47, 48, 49, 96}) {
        const std::string bytes = rig::readFile(test::pki("ca.der")).substr(0, size);
        rig::writeFile(dir / "bytes", bytes);
        const std::string lines = test::openssl("base64 -in " + dir / "bytes");
        OwnedBlob bare, labelled, flat;
        ASSERT_EQ(QXXCrypt_PEMEncode(bytes.data(), size, &bare, nullptr), kOk);
        EXPECT_EQ(bare.text(), lines);
        ASSERT_EQ(QXXCrypt_PEMEncode(bytes.data(), size, &labelled, "X"), kOk);
        EXPECT_EQ(labelled.text(), "-----BEGIN X-----\n" + lines + "-----END X-----\n");
        ASSERT_EQ(qxxCrypt_Base64EncodeBlob(bytes.data(), size, &flat), kOk);
        EXPECT_EQ(flat.text(), test::openssl("base64 -A -in " + dir / "bytes"));
    }
}

TEST(Pem, WalksFromBlockToBlock) {
    const std::string text = armoured("A", "QUJD") + "\n\n" + armoured("A", "QQ==") + armoured("B", "QQ==");
    const char* cursor = text.data();
    Block<std::uint8_t> data;
    int size = 0;
    const auto next = [&] {
        return qxxCrypt_PEMNextBlock(&cursor, text.data() + text.size(), "A", outPtr(data), &size);
    };
    for (const auto expected : {"ABC"sv, "A"sv}) {
        ASSERT_EQ(next(), kOk);
        EXPECT_EQ(textOf(data.get(), size), expected);
    }
    EXPECT_EQ(next(), kNoPemBlock);
    EXPECT_EQ(cursor, armoured("B", "QQ=="));

    const std::string headed = armoured("A", "Proc-Type: 4,ENCRYPTED\r\n\r\nQUJD");
    cursor = headed.data();
    EXPECT_EQ(qxxCrypt_PEMNextBlock(&cursor, headed.data() + headed.size(), "A", outPtr(data), &size),
              kBadBase64);
    EXPECT_EQ(cursor, headed.data());
}

TEST(Base64, FillsACallersBufferWholeOrNotAtAll) {
    char buffer[] = "......";
    char* text = buffer;
    int size = 4;
    EXPECT_EQ(qxxCrypt_Base64Encode("ABC", 3, &text, &size), kBufferTooSmall);
    EXPECT_EQ(size, 5);
    EXPECT_STREQ(buffer, "......");
    EXPECT_EQ(qxxCrypt_Base64Encode("ABC", 3, &text, &size), kOk);
    EXPECT_STREQ(buffer, "QUJD\n.");
    EXPECT_EQ(qxxCrypt_Base64EncodeFlat("A", 1, &text, &size), kOk);
    EXPECT_STREQ(buffer, "QQ==\n.");

    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    size = 6;
    EXPECT_EQ(qxxCrypt_Base64Decode("QUJDQUJ!", 8, &bytes, &size), kBadBase64);
    // Counting the padding would promise one byte, but the text holds two.
    size = 1;
    EXPECT_EQ(qxxCrypt_Base64Decode("QUI=====", 8, &bytes, &size), kBufferTooSmall);
    EXPECT_EQ(size, 2);
    EXPECT_STREQ(buffer, "QQ==\n.");
}

TEST(Hex, CodesBothWays) {
    Block<char> text;
    Block<std::uint8_t> bytes;
    int size = 0;
    ASSERT_EQ(QXXCrypt_HexEncode("\x0A\xFF", 2, outPtr(text), &size), kOk);
    EXPECT_STREQ(text.get(), "0AFF");
    ASSERT_EQ(QXXCrypt_HexDecode("aB09", 4, outPtr(bytes), &size), kOk);
    EXPECT_EQ(textOf(bytes.get(), size), "\xAB\x09");
    EXPECT_EQ(QXXCrypt_HexDecode("ABC", 3, outPtr(bytes), &size), kBadArgument);
    ASSERT_EQ(QXXCrypt_HexDecode("0a0G11", 6, outPtr(bytes), &size), kBadHex);
    EXPECT_EQ(size, 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(textOf(bytes.get(), size + 1), "\x0A\0\0\0"sv);
    EXPECT_EQ(qxxCrypt_HexDigitValue('g'), kBadHex);
}

}  // namespace
}  // namespace vela
