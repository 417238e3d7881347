/*
 * Compares the ciphers of the token with those of the `openssl` program. The fixture puts keys cut
 * from one text on the card, and `expected` gives the same bytes to `openssl` for a reference.
 * `finish` completes an operation that the test has already started on the session, and
 * `throughOpenSsl` reaches the token by way of OpenSSL's own cipher interface. Both directions are
 * checked: the plain text must become the reference, and the reference the plain text.
 */
#include "pkcs11/card_fixture.h"
#include "pkcs11/cipher_operations.h"
#include "pkcs11/token_ciphers.h"
#include "toolkit/helpers.h"

namespace vela::test {
namespace {

// With odd parity, as DES wants.
constexpr std::string_view kKey = "12478;=>ghkmnpsuvyzCEFIJ";
// AES takes all 16 bytes, DES the first 8.
constexpr std::string_view kIv = "0123456789abcdef";
// 32 bytes are two AES blocks or four DES blocks, so the modes without padding accept the text
// too.
constexpr std::string_view kText = "thirty-two bytes of plain text..";

class CipherTest : public CardFixture {
protected:
    CipherTest() {
        createSecretKey("aes", CKK_AES, kKey);
        createSecretKey("des2", CKK_DES2, kKey.substr(0, 16));
        createSecretKey("des3", CKK_DES3, kKey);
        rig::writeFile(dir_ / "text", kText);
    }

    std::string expected(const std::string& cipher, std::size_t keySize, std::size_t ivSize) {
        return openssl("enc -" + cipher + " -K " + toHex(kKey.substr(0, keySize)) +
                       (ivSize ? " -iv " + toHex(kIv.substr(0, ivSize)) : "") + " -in " + dir_ / "text");
    }

    std::string finish(decltype(QXXP11_EncryptUpdate)* update, decltype(QXXP11_EncryptFinal)* final,
                       std::string_view in) {
        // Padding adds a whole block to a text that already fills its blocks: 48 bytes for AES and
        // 40 for DES, so 64 are enough.
        Bytes out(64);
        // Goes in as the space available and comes back as the number of bytes written.
        CK_ULONG first = countOf(out);
        require(update(session_, bytesOf(in).data(), countOf(in), out.data(), &first));
        // The last step may write only into what the first left free. If 32 bytes are out, 32
        // remain, and the result ends at `first + rest`.
        CK_ULONG rest = countOf(out) - first;
        require(final(session_, out.data() + first, &rest));
        return std::string{textOf(out).substr(0, first + rest)};
    }

    std::string throughOpenSsl(int nid, bool encrypt, std::string_view in) {
        const Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context{EVP_CIPHER_CTX_new()};
        // The session and the name of the key travel in the context's application data. That is
        // why the initialisation below gets a null key: the key itself stays on the token.
        EVP_CIPHER_CTX_set_app_data(context.get(),
                                    new TokenCipherKey{session_, named(kObjectDes3Key, "des3")});
        Bytes out(64);
        int first = 0;
        int rest = 0;
        // ECB makes no use of the initialisation vector, so the same call serves both modes.
        EXPECT_TRUE(EVP_CipherInit_ex(context.get(), qxxP11Crypt_TokenCiphers(nid), nullptr, nullptr,
                                      bytesOf(kIv).data(), encrypt));
        EXPECT_TRUE(EVP_CipherUpdate(context.get(), out.data(), &first, bytesOf(in).data(), lengthOf(in)));
        EXPECT_TRUE(EVP_CipherFinal_ex(context.get(), out.data() + first, &rest));
        EXPECT_TRUE(qxxP11Crypt_CipherFinal(context.get()));
        return std::string{textOf(out).substr(0, first + rest)};
    }

    rig::TempDir dir_;
};

TEST_F(CipherTest, MatchesOpenSsl) {
    const struct {
        QXXP11_ObjectKind kind;
        const char* label;
        unsigned code;
        const char* cipher;
        std::size_t keySize;
        std::size_t ivSize;
    } cases[] = {
        {kObjectAesKey, "aes", kTokenAesEcb, "aes-192-ecb -nopad", 24, 0},
        {kObjectAesKey, "aes", kTokenAesCbc, "aes-192-cbc -nopad", 24, 16},
        {kObjectAesKey, "aes", kTokenAesCbcPad, "aes-192-cbc", 24, 16},
        {kObjectDes3Key, "des3", kTokenDes3Ecb, "des-ede3-ecb -nopad", 24, 0},
        {kObjectDes3Key, "des3", kTokenDes3CbcPad, "des-ede3-cbc", 24, 8},
        {kObjectDes2Key, "des2", kTokenDes3Cbc, "des-ede-cbc -nopad", 16, 8},
    };
    for (const auto& [kind, label, code, cipher, keySize, ivSize] : cases) {
        SCOPED_TRACE(cipher);
        QXXP11_Object key = named(kind, label);
        // The initialisation vector is part of the key record. For ECB `ivSize` is 0 and the
        // vector stays empty.
        key.detail.emplace<QXXP11_SecretKeyDetail>().iv.assign(kIv.begin(), kIv.begin() + ivSize);
        const std::string ciphertext = expected(cipher, keySize, ivSize);
        ASSERT_EQ(QXXP11_EncryptInit(session_, code, &key), kOk);
        EXPECT_EQ(finish(QXXP11_EncryptUpdate, QXXP11_EncryptFinal, kText), ciphertext);
        // The encryption has been finished, so the same session can start the opposite operation.
        ASSERT_EQ(QXXP11_DecryptInit(session_, code, &key), kOk);
        EXPECT_EQ(finish(QXXP11_DecryptUpdate, QXXP11_DecryptFinal, ciphertext), kText);
    }
}

TEST_F(CipherTest, TheKindOfTheKeyLimitsTheCodes) {
    // The label leads to an AES key, but the record calls it a DES key. The refusal shows that the
    // record's kind decides which codes are allowed.
    QXXP11_Object key = named(kObjectDesKey, "aes");
    EXPECT_EQ(QXXP11_EncryptInit(session_, kTokenAesCbc, &key), kP11NotSupported);
    // SoftHSM has neither cipher, but we see what it was asked for.
    QXXP11_EncryptInit(session_, kTokenDesCbcPad, &key);
    EXPECT_EQ(faults_.last().mechanism, CKM_DES_CBC_PAD);
    key.kind = kObjectRc4Key;
    // An RC4 key leads to the one RC4 mechanism, even with a code that names no cipher.
    QXXP11_DecryptInit(session_, 0x1234, &key);
    EXPECT_EQ(faults_.last().mechanism, CKM_RC4);
}

TEST_F(CipherTest, ServesAsACipherOfOpenSsl) {
    const std::pair<int, std::string> cases[] = {{NID_des_ede3_ecb, expected("des-ede3-ecb", 24, 0)},
                                                 {NID_des_ede3_cbc, expected("des-ede3-cbc", 24, 8)}};
    for (const auto& [nid, ciphertext] : cases) {
        // The reference is made once and used twice, as the result of encryption and as the input
        // of decryption.
        EXPECT_EQ(throughOpenSsl(nid, true, kText), ciphertext);
        EXPECT_EQ(throughOpenSsl(nid, false, ciphertext), kText);
    }
    // A cipher that the token layer does not offer gives null and no software substitute.
    EXPECT_EQ(qxxP11Crypt_TokenCiphers(NID_aes_128_cbc), nullptr);
}

}  // namespace
}  // namespace vela::test
