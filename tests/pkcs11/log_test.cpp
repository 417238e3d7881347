/*
 * Provokes failures and moves a PIN, a text and a key through the library with logging on, then
 * reads the log back. The log must tell which call failed and with what code, yet contain none of
 * the secrets, neither plain nor in hex. The positive checks come first, as they prove that there
 * is a log to search.
 */
#include "support/log.h"

#include "pkcs11/card_fixture.h"
#include "pkcs11/cipher_operations.h"
#include "pkcs11/key_operations.h"
#include "rig/host.h"
#include "toolkit/helpers.h"

namespace vela::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

using LogTest = CardFixture;

TEST_F(LogTest, TellsOfFailuresButHoldsNoSecret) {
    const rig::TempDir dir;
    rig::writeFile(dir / "log.ini", "[Test]\nLog Level=5\nLog File=" + dir / "card.log\n");
    ASSERT_EQ(qxlog_init("Test", (dir / "log.ini").c_str()), kOk);

    const std::string wrongPin = "97531864";
    const std::string text = "a very private text";
    const std::string secretKey = "a key of 16 byte";
    EXPECT_EQ(QXXP11_Login(session_, wrongPin.c_str()), kP11PinIncorrect);
    logIn();
    createSecretKey("aes", CKK_AES, secretKey);
    // Brings the key's value out of the card, so it passes through the code that logs.
    read(kObjectAesKey, "aes");

    QXXP11_Object publicKey = read(kObjectPublicKey, "cert2");
    QXXP11_Object privateKey = read(kObjectPrivateKey, "cert2");
    Bytes block(256);
    Bytes opened(256);
    CK_ULONG length = countOf(block);
    EXPECT_EQ(QXXP11_Encrypt(session_, &publicKey, bytesOf(text).data(), countOf(text), block.data(), &length,
                             nullptr),
              kOk);
    EXPECT_EQ(QXXP11_Decrypt(session_, &privateKey, block.data(), length, opened.data(), &length, nullptr),
              kOk);
    // No encryption was started, so this fails and leaves an entry with the text's length, 19, in
    // place of its content.
    EXPECT_NE(QXXP11_EncryptUpdate(session_, bytesOf(text).data(), countOf(text), block.data(), &length),
              kOk);

    // The pattern is needed because the logger extends the configured name card.log after its
    // stem.
    const std::string log = rig::run("cat " + dir / "card_*.log").output;
    // A0 is CKR_PIN_INCORRECT in hex.
    EXPECT_THAT(log, ContainsRegex(R"(ERROR.* QXP11APIs \d+ QXXP11_Login C_Login A0)"));
    EXPECT_THAT(log, HasSubstr("QXXP11_EncryptUpdate Data 19\r\n"));
    for (const std::string& secret : {wrongPin, std::string{rig::Card::kPin}, text, secretKey}) {
        EXPECT_THAT(log, Not(HasSubstr(secret)));
        EXPECT_THAT(log, Not(HasSubstr(toHex(secret))));
    }
}

}  // namespace
}  // namespace vela::test
