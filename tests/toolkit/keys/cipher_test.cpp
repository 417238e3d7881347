/*
 * Holds the symmetric ciphers to what the openssl command line gives for the same key, IV and
 * text, and AES-GCM to published vectors. Whole messages go through Message, which passes its
 * fields to the one-call functions and returns the code and the bytes together, so one comparison
 * covers both. The other route uses a key handle with a stored or derived IV: an Init has to start
 * each message and fix its direction before data can follow, in pieces or through encryptMessage
 * and decryptMessage.
 */
#include "toolkit/keys/cipher.h"

#include <gtest/gtest.h>

#include <span>

#include "toolkit/keys/calls.h"
#include "toolkit/keys/derivation.h"

namespace vela {
namespace {

using namespace test;

constexpr std::string_view kKey = "0123456789abcdefghijklmnopqrstuv";
constexpr std::string_view kIv = "ABCDEFGHIJKLMNOP";
// 21 bytes is no multiple of 8 or 16, so ECB and CBC have to pad: to 24 bytes with DES and to 32
// with AES.
constexpr std::string_view kText = "twenty-one characters";

/// The settings of a whole message.
struct Message {
    // The order of the fields counts, since several tests fill them by position. The views own
    // nothing, so the strings behind them must outlive the Message.
    int algorithm = kCipherAes128;
    int mode = kModeDefault;
    std::string_view key = kKey.substr(0, 16);
    std::string_view iv = kIv;
    std::string_view aad = {};
    int flags = 0;

    // Without a `tag` buffer, GCM is expected to put the tag after the ciphertext.
    Outcome encrypt(std::string_view text, std::span<std::uint8_t> tag = {}) const {
        return withBlock(QXXCrypt_SymEncrypt, algorithm, text.data(), lengthOf(text), key.data(),
                         lengthOf(key), iv.data(), lengthOf(iv), aad.data(), lengthOf(aad), mode, flags,
                         tag.data(), lengthOf(tag));
    }

    Outcome decrypt(std::string_view data, std::string_view tag = {}) const {
        return withBlock(QXXCrypt_SymDecrypt, algorithm, data.data(), lengthOf(data), key.data(),
                         lengthOf(key), iv.data(), lengthOf(iv), aad.data(), lengthOf(aad), tag.data(),
                         lengthOf(tag), mode, flags);
    }
};

std::string opensslEncrypts(const std::string& cipher, std::string_view key, std::string_view iv,
                            std::string_view text) {
    // Single DES and RC4 come from OpenSSL's legacy provider, and naming one provider stops the
    // default one from loading by itself, so both are named. The quotes keep an empty IV as an
    // argument; without them `-iv` would swallow the `-out` that throughOpenssl adds.
    return throughOpenssl("enc -provider default -provider legacy -" + cipher + " -K " + toHex(key) +
                              " -iv '" + toHex(iv) + "'",
                          text);
}

TEST(Cipher, AgreesWithOpenssl) {
    // Sizes are in bytes. Some rows pin less obvious choices: the default cipher is DES in CBC
    // mode, DES takes GCM and CTR together as CBC, RC4 disregards the mode, and a Triple DES key
    // of 16 bytes means the two-key form.
    const struct {
        int algorithm, mode, keySize, ivSize;
        const char* name;
    } cases[] = {
        {kCipherDefault, kModeDefault, 8, 8, "des-cbc"},
        {kCipherDes, kModeEcb, 8, 0, "des-ecb"},
        {kCipherDes, kModeGcm | kModeCtr, 8, 8, "des-cbc"},
        {kCipherTripleDes, kModeCbc, 24, 8, "des-ede3-cbc"},
        {kCipherTripleDes, kModeEcb, 24, 0, "des-ede3"},
        {kCipherTripleDes, kModeCbc, 16, 8, "des-ede-cbc"},
        {kCipherRc4, kModeEcb | kModeCbc, 16, 8, "rc4"},
        {kCipherAes128, kModeCbc, 16, 16, "aes-128-cbc"},
        {kCipherAes128, kModeEcb, 16, 0, "aes-128-ecb"},
        {kCipherAes128, kModeCtr, 16, 16, "aes-128-ctr"},
        {kCipherAes192, kModeCbc, 24, 16, "aes-192-cbc"},
        {kCipherAes192, kModeEcb, 24, 0, "aes-192-ecb"},
        {kCipherAes192, kModeCtr, 24, 16, "aes-192-ctr"},
        {kCipherAes256, kModeDefault, 32, 16, "aes-256-cbc"},
        {kCipherAes256, kModeEcb, 32, 0, "aes-256-ecb"},
        {kCipherAes256, kModeCtr, 32, 16, "aes-256-ctr"},
    };
    for (const auto& [algorithm, mode, keySize, ivSize, name] : cases) {
        SCOPED_TRACE(name);
        const Message message{algorithm, mode, kKey.substr(0, keySize), kIv.substr(0, ivSize)};
        const std::string expected = opensslEncrypts(name, message.key, message.iv, kText);
        EXPECT_EQ(message.encrypt(kText), success(expected));
        // Decrypting openssl's bytes, not the toolkit's own, keeps a mistake made in both
        // directions from cancelling out.
        EXPECT_EQ(message.decrypt(expected), success(kText));
    }
}

TEST(Cipher, FillsAShortIvWithZerosAndCutsALongOne) {
    for (const std::string_view iv : {kIv.substr(0, 8), std::string_view{}, kKey}) {
        const Message message{.iv = iv};
        std::string used{iv};
        // The IVs have 8, 0 and 32 bytes. This fills the first two with zeros up to 16 and keeps
        // the first 16 bytes of the third.
        used.resize(16);
        const std::string expected = opensslEncrypts("aes-128-cbc", message.key, used, kText);
        EXPECT_EQ(message.encrypt(kText), success(expected));
        EXPECT_EQ(message.decrypt(expected), success(kText));
    }
}

TEST(Cipher, RefusesBadSettings) {
    // One byte more than the 32 that the test above has accepted.
    const std::string longIv(33, 'i');
    // Most rows spoil one setting of a valid AES-128 message. AES-256 fails for its 16-byte key,
    // and the full kKey is too long for AES-128. The 8-byte IV is refused only because CBC is
    // named: under kModeDefault the same IV is filled with zeros.
    const Message refused[] = {
        {.algorithm = -1},
        {.algorithm = kCipherAes256 + 1},
        {.algorithm = kCipherAes256},
        {.algorithm = kCipherDes,
         .mode = kModeEcb | kModeCbc,
         .key = kKey.substr(0, 8),
         .iv = kIv.substr(0, 8)},
        {.mode = kModeGcm | kModeCbc},
        {.mode = kModeCbc, .iv = kIv.substr(0, 8)},
        {.key = kKey},
        {.key = {}},
        {.iv = longIv},
    };
    for (const Message& message : refused) {
        // The comparison also demands that a refused call gives no bytes. The pointer difference
        // prints the index of the row.
        EXPECT_EQ(message.encrypt(kText), Outcome{kBadArgument}) << &message - refused;
    }
    EXPECT_EQ(Message{kCipherUnsupported}.encrypt(kText), Outcome{kNotSupported});
}

TEST(Cipher, PadsUnlessToldNotTo) {
    const Message padded;
    const Message unpadded{.flags = kCipherNoPadding};
    const std::string_view block = kText.substr(0, 16);
    // A text of exactly one block gets a whole block of padding, so this is 32 bytes long. Its
    // first 16 are what encryption without padding gives, and decryption without padding shows the
    // other 16 as bytes of value 16.
    const std::string ciphertext = opensslEncrypts("aes-128-cbc", padded.key, kIv, block);
    EXPECT_EQ(unpadded.encrypt(block), success(ciphertext.substr(0, 16)));
    EXPECT_EQ(unpadded.decrypt(ciphertext), success(std::string{block} + std::string(16, 16)));
    EXPECT_EQ(unpadded.encrypt(kText), Outcome{kBadArgument});
    EXPECT_EQ(unpadded.decrypt(ciphertext.substr(0, 17)).result, kBadArgument);
    EXPECT_EQ(padded.decrypt(padded.encrypt({}).bytes), success(""));

    // The last byte of kKey is 'v', 118, which cannot be a padding length for 16-byte blocks.
    // Decryption has to fail, yet it still hands over the first block, decrypted before the
    // padding was looked at.
    const std::string wronglyPadded = unpadded.encrypt(kKey).bytes;
    EXPECT_EQ(padded.decrypt(wronglyPadded), (Outcome{kDecryptionFailed, std::string{kKey.substr(0, 16)}}));
}

TEST(Cipher, TakesSeveralMessagesInPieces) {
    HandlePtr key;
    ASSERT_EQ(QXXCrypt_CreateSymKey(kCipherAes256, kKey.data(), 32, kIv.data(), 16, kModeCbc, outPtr(key)),
              kOk);
    std::uint8_t out[64];
    int length = 0;
    EXPECT_EQ(QXXCrypt_EncryptUpdate(key.get(), "x", 1, out, &length, 0), kEncryptionFailed) << "no init";

    // A null IV stands for the one given when the key was created. The second round also shows
    // that a handle can start over after a finished message.
    for (const char* iv : {"another sixteen.", static_cast<const char*>(nullptr)}) {
        ASSERT_EQ(QXXCrypt_EncryptInit(key.get(), iv, nullptr, 0, 0), kOk);
        // An update in the wrong direction must fail without disturbing the running encryption,
        // whose ciphertext is still compared as a whole below.
        EXPECT_EQ(QXXCrypt_DecryptUpdate(key.get(), "x", 1, out, &length, 0), kDecryptionFailed);
        std::string ciphertext;
        // One byte at a time, so many updates have no full block to give and report a length of 0.
        // The 21 bytes must still add up to 32 with what the final call adds.
        for (const char& piece : kText) {
            ASSERT_EQ(QXXCrypt_EncryptUpdate(key.get(), &piece, 1, out, &length, 0), kOk);
            ciphertext += textOf(out, length);
        }
        ASSERT_EQ(QXXCrypt_EncryptFinal(key.get(), nullptr, 0, out, &length, 0), kOk);
        ciphertext += textOf(out, length);
        EXPECT_EQ(ciphertext, opensslEncrypts("aes-256-cbc", kKey, iv ? iv : kIv, kText));

        OwnedBlob text;
        ASSERT_EQ(QXXCrypt_DecryptInit(key.get(), iv, nullptr, 0, nullptr, 0, 0), kOk);
        EXPECT_EQ(decryptMessage(key.get(), bytesOf(ciphertext), 0, text), kOk);
        EXPECT_EQ(text.text(), kText);
    }
}

TEST(Cipher, AnInitReadsTheWholeIvOfTheCipher) {
    constexpr std::string_view kOther = "another sixteen.";
    // Init gets the IV as a pointer without a length. It has to read the 16 bytes that AES needs,
    // even if the key was created with 8 or none; stopping at the stored size would give another
    // ciphertext than openssl's.
    for (const std::string_view stored : {kIv.substr(0, 8), kIv.substr(0, 0)}) {
        HandlePtr key;
        ASSERT_EQ(QXXCrypt_CreateSymKey(kCipherAes128, kKey.data(), 16, stored.data(), lengthOf(stored),
                                        kModeDefault, outPtr(key)),
                  kOk);
        OwnedBlob ciphertext;
        ASSERT_EQ(QXXCrypt_EncryptInit(key.get(), kOther.data(), nullptr, 0, 0), kOk);
        ASSERT_EQ(encryptMessage(key.get(), bytesOf(kText), nullptr, 0, 0, ciphertext), kOk);
        EXPECT_EQ(ciphertext.text(), opensslEncrypts("aes-128-cbc", kKey.substr(0, 16), kOther, kText))
            << stored.size();
        OwnedBlob text;
        ASSERT_EQ(QXXCrypt_DecryptInit(key.get(), kOther.data(), nullptr, 0, nullptr, 0, 0), kOk);
        EXPECT_EQ(decryptMessage(key.get(), ciphertext.bytes(), 0, text), kOk);
        EXPECT_EQ(text.text(), kText);
    }
}

TEST(Cipher, TakesItsKeyAndIvFromAPassword) {
    // Returns early when the key cannot be created, so the same lambda serves the refusals at the
    // end.
    const auto encrypt = [](int algorithm, int flags) {
        HandlePtr key;
        const int result =
            QXXCrypt_CreateSymKeyFromPassword(algorithm, "secret", "saltsalt", 8, 1, flags, outPtr(key));
        if (result != kOk) return Outcome{result};
        OwnedBlob out;
        EXPECT_EQ(QXXCrypt_EncryptInit(key.get(), nullptr, nullptr, 0, 0), kOk);
        EXPECT_EQ(encryptMessage(key.get(), bytesOf(kText), nullptr, 0, 0, out), kOk);
        return success(out.text());
    };
    const auto expected = [](const std::string& options) {
        return success(throughOpenssl("enc -k secret -S " + toHex("saltsalt") + " " + options, kText));
    };
    EXPECT_EQ(encrypt(kCipherTripleDes, 0), expected("-des3 -pbkdf2 -iter 1 -md sha1"));
    EXPECT_EQ(encrypt(kCipherAes128, kModeEcb), expected("-aes-128-ecb -pbkdf2 -iter 1 -md sha1"));
    // PBKDF1 can give no more than one digest. AES-256 in CBC mode needs 32 + 16 = 48 bytes, which
    // SHA-512 covers with its 64 and SHA-1, with 20, does not.
    EXPECT_EQ(encrypt(kCipherAes256, kDerivePbkdf1 | kHashSha512), expected("-aes-256-cbc -md sha512"));
    EXPECT_EQ(encrypt(kCipherAes256, kDerivePbkdf1 | kHashSha1), Outcome{kBadArgument});
    EXPECT_EQ(encrypt(kCipherAes128, kModeEcb | kModeCbc), Outcome{kBadArgument});
}

/// Test cases 4 and 5 of McGrew and Viega's paper on GCM.
class Gcm : public testing::Test {
protected:
    const std::string key_ = fromHex("FEFFE9928665731C6D6A8F9467308308");
    const std::string iv_ = fromHex("CAFEBABEFACEDBADDECAF888");
    const std::string aad_ = fromHex("FEEDFACEDEADBEEFFEEDFACEDEADBEEFABADDAD2");
    const std::string text_ = fromHex(
        "D9313225F88406E5A55909C5AFF5269A86A7A9531534F7DA2E4C303D8A318A72"
        "1C3C0C95956809532FCF0E2449A6B525B16AEDF5AA0DE657BA637B39");
    const std::string ciphertext_ = fromHex(
        "42831EC2217774244B7221B784D0D49CE3AA212F2C02A4E035C17E2329ACA12E"
        "21D514B25466931C7D8F6A5AAC84AA051BA30B396A0AAC973D58E091");
    const std::string tag_ = fromHex("5BC94FBC3221A5DB94FAE95AE7121A47");
    // Has to stay below the strings: members are initialized in order of declaration, and its
    // views point into them.
    Message message_{kCipherAes128, kModeGcm, key_, iv_, aad_};
};

TEST_F(Gcm, MatchesThePublishedVectors) {
    EXPECT_EQ(message_.encrypt(text_), success(ciphertext_ + tag_));
    EXPECT_EQ(message_.decrypt(ciphertext_, tag_), success(text_));

    std::uint8_t tag[kGcmTagSize];
    EXPECT_EQ(message_.encrypt(text_, tag), success(ciphertext_));
    EXPECT_EQ(textOf(tag, kGcmTagSize), tag_);

    // The shorter IV of test case 5 is the first 8 bytes of this one. GCM ciphertext is as long as
    // the text, so cutting that many bytes off the result leaves the tag.
    message_.iv.remove_suffix(4);
    EXPECT_EQ(toHex(message_.encrypt(text_).bytes.substr(text_.size())), "3612D2E79E3B0785561BE14AACA2FCCB");
}

TEST_F(Gcm, MatchesThePublishedTagsOfAnEmptyMessage) {
    const std::string zeros(32, '\0');
    const auto tagOfNothing = [&](int algorithm, std::size_t keySize) {
        // With no text there is no ciphertext, so the output is the 16-byte tag alone.
        return toHex(
            Message{algorithm, kModeGcm, {zeros.data(), keySize}, {zeros.data(), 12}}.encrypt({}).bytes);
    };
    EXPECT_EQ(tagOfNothing(kCipherAes192, 24), "CD33B28AC773F74BA00ED1F312572435");
    EXPECT_EQ(tagOfNothing(kCipherAes256, 32), "530F8AFBC74536B9A963B4F1C4CB738B");
}

TEST_F(Gcm, AcceptsNothingButTheWholeRightTag) {
    // A tag of the right size that is wrong or absent is a failed decryption, while one of 15
    // bytes is a bad argument. Where only `result` is compared, the test leaves open which bytes
    // come back.
    EXPECT_EQ(message_.decrypt(ciphertext_, tag_.substr(0, 15) + 'x').result, kDecryptionFailed);
    EXPECT_EQ(message_.decrypt(ciphertext_), Outcome{kDecryptionFailed});
    EXPECT_EQ(message_.decrypt(ciphertext_, tag_.substr(0, 15)), Outcome{kBadArgument});
    std::uint8_t shortTag[kGcmTagSize - 1];
    EXPECT_EQ(message_.encrypt(text_, shortTag), Outcome{kBadArgument});

    // The tag covers the additional data too, so leaving it out makes the right tag fail.
    message_.aad = {};
    EXPECT_EQ(message_.decrypt(ciphertext_, tag_).result, kDecryptionFailed);
}

TEST_F(Gcm, NeedsAnIv) {
    // Unlike CBC in the default mode, GCM does not make up a missing IV from zeros.
    message_.iv = {};
    EXPECT_EQ(message_.encrypt(text_), Outcome{kEncryptionFailed});
}

}  // namespace
}  // namespace vela
