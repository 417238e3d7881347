/*
 * Checks Base64 and the symmetric ciphers of the page against OpenSSL and a published GCM vector.
 * Text goes through a code page before it is encoded or encrypted, so the expected values are
 * built from the converted bytes. Flags choose whether cipher data is text, hex or Base64, and
 * malformed input of each form has its own code.
 */
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using Coding = Methods;

// The two flags can be set together. Hex then describes the clear data, on the way in and on the
// way out.
constexpr int kHex = 0x01000000;
constexpr int kBase64 = 0x1000;
const std::string kKey = "000102030405060708090A0B0C0D0E0F";
const std::string kLegacy = " -provider legacy -provider default";

TEST_F(Coding, Base64FollowsTheNamedCodePage) {
    // Only names that begin with MS950, in either case, select Big5; MS95 and even Big5 itself
    // fall back to UTF-8.
    const std::string big5 = toBase64(kBig5Bytes), utf8 = toBase64("簽署");
    for (const auto& [name, base64] :
         {std::pair{"MS950", big5}, {"ms950-x", big5}, {"MS95", utf8}, {"UTF8", utf8}, {"Big5", utf8}}) {
        EXPECT_EQ(page.text("VELA_Base64Encode", "簽署", name), base64) << name;
        EXPECT_EQ(page.text("VELA_Base64Decode", base64, name), "簽署") << name;
    }
    // The lines around the data are skipped whatever their label says.
    EXPECT_EQ(page.text("VELA_Base64Decode", "-----BEGIN NOTE-----\nQUJD\n-----END NOTE-----\n", "UTF8"),
              "ABC");
    EXPECT_EQ(page.code("VELA_Base64Decode", "QUJD", ""), 5005);
    EXPECT_EQ(page.code("VELA_Base64Decode", "QU*D", "UTF8"), 5008);
    // This simplified character is not in code page 950, and the method refuses it instead of
    // putting a question mark in its place.
    EXPECT_EQ(page.code("VELA_Base64Encode", "签", "MS950"), 5002);
}

TEST_F(Coding, CiphersAgreeWithOpenSsl) {
    // Each row pairs the page's arguments with the OpenSSL options that must give the same bytes.
    // An empty IV stands for a fixed one of eight bytes, which AES fills up with zero bytes to
    // sixteen. ECB and RC4 use no IV, so the one given there has no effect.
    const struct {
        int algorithm;
        int mode;
        std::string key;
        std::string iv;
        std::string options;
    } cases[] = {
        {5, 0, kKey, kKey, "-aes-128-cbc -iv " + kKey},
        {5, 0, kKey, "", "-aes-128-cbc -iv 7D3A9E41C6B2F0580000000000000000"},
        {7, 0x100, kKey + kKey, kKey, "-aes-256-ctr -iv " + kKey},
        // Triple DES ignores the GCM bit, so it has no tag.
        {2, 0x80, kKey, "", "-des-ede-cbc -iv 7D3A9E41C6B2F058"},
        {1, 0x100, kKey.substr(0, 16), "", "-des-cbc -iv 7D3A9E41C6B2F058" + kLegacy},
        {4, 0x80, kKey, kKey, "-rc4" + kLegacy},
        // Without the length check, an IV is filled with zero bytes or cut to the cipher's length.
        {5, 0, kKey, "0102", "-aes-128-cbc -iv 01020000000000000000000000000000"},
        {5, 0, kKey, kKey + "1011", "-aes-128-cbc -iv " + kKey},
        {5, 0x10, kKey, "FF", "-aes-128-ecb"},
    };
    const std::string text = "簽署 and sixteen more bytes";
    // The two characters take six bytes in UTF-8 but four in Big5. The file for OpenSSL holds the
    // Big5 form, which is what the page encrypts.
    const std::string clear = file("clear", kBig5Bytes + text.substr(6));
    for (const auto& [algorithm, mode, key, iv, options] : cases) {
        SCOPED_TRACE(options);
        const std::string expected = openssl("enc -base64 -K " + key + " -in " + clear + " " + options);
        EXPECT_EQ(page.text("CryptSymEncrypt", text, key, iv, algorithm, mode, 0), expected);
        EXPECT_EQ(page.text("CryptSymDecrypt", expected, key, iv, algorithm, mode, 0), text);
    }
    // The check refuses the default IV, which is a DES block, for AES.
    EXPECT_EQ(page.code("CryptSymEncrypt", text, kKey, "", 5, 0x20, 0), 5005);
    // An IV of 18 bytes was cut above, but 33 bytes are too many even without the length check.
    EXPECT_EQ(page.code("CryptSymEncrypt", text, kKey, kKey + kKey + "00", 5, 0, 0), 5005);
}

TEST_F(Coding, GcmOpensWhatItMadeAndNothingElse) {
    // Test case 2 of McGrew and Viega's GCM paper.
    const std::string zeros(32, '0'), iv(24, '0');
    // Sixteen bytes of ciphertext are followed by the sixteen-byte tag, all in one Base64 text.
    std::string sealed = fromHex("0388DACE60B6A392F328C2B971B2FE78AB6E47D42CEC13BDF53A67B21257BDDF");
    EXPECT_EQ(page.text("CryptSymEncrypt", zeros, zeros, iv, 5, 0x80, kHex), toBase64(sealed));
    EXPECT_EQ(page.text("CryptSymDecrypt", toBase64(sealed), zeros, iv, 5, 0x80, kHex), zeros);
    // One changed bit makes the tag wrong, and no text may come back. Three bytes, too few to hold
    // a tag, give the same code.
    sealed[0] ^= 1;
    EXPECT_EQ(page.code("CryptSymDecrypt", toBase64(sealed), zeros, iv, 5, 0x80, kHex), 5064);
    EXPECT_EQ(page.code("CryptSymDecrypt", "QUJD", zeros, iv, 5, 0x80, kHex), 5064);
}

TEST_F(Coding, CipherDataHasThreeForms) {
    const auto encrypt = [&](const char* data, int flags) {
        return page.text("CryptSymEncrypt", data, kKey, "", 5, 0, flags);
    };
    // 4a004b and SgBL are the same three bytes, J, NUL and K, so both must encrypt alike. The NUL
    // shows that nothing is cut on the way.
    const std::string ciphertext = encrypt("4a004b", kHex | kBase64);
    EXPECT_EQ(encrypt("SgBL", kBase64), ciphertext);
    const auto decrypt = [&](int flags) {
        return page.text("CryptSymDecrypt", ciphertext, kKey, "", 5, 0, flags);
    };
    EXPECT_EQ(decrypt(kHex | kBase64), "4A004B");
    EXPECT_EQ(decrypt(kBase64), "SgBL\n");
    EXPECT_EQ(decrypt(0), std::string("J\0K", 3));

    // Three hex digits make no whole number of bytes.
    EXPECT_EQ(page.code("CryptSymEncrypt", "abc", kKey, "", 5, 0, kHex), 5009);
    for (const char* bad : {"abc", "-----BEGIN DATA-----\nQUJD\n-----END OTHER-----\n"})
        EXPECT_EQ(page.code("CryptSymEncrypt", bad, kKey, "", 5, 0, kBase64), 5008) << bad;
    EXPECT_EQ(page.code("CryptSymEncrypt", "签", kKey, "", 5, 0, 0), 5002);
    EXPECT_EQ(page.code("CryptSymEncrypt", "abc", kKey, "xy", 5, 0, 0), 5009);
    // A malformed key gives 5005, while a malformed IV gives 5009 as malformed hex data does.
    EXPECT_EQ(page.code("CryptSymDecrypt", ciphertext, "abc", "", 5, 0, 0), 5005);
}

}  // namespace
}  // namespace vela::test
