#include <openssl/x509v3.h>

#include "control/flows/card_queries.h"
#include "control/flows/decryption.h"
#include "control/flows/flow_fixture.h"
#include "control/flows/xml_signing.h"
#include "rig/host.h"
#include "support/log.h"
#include "toolkit/keys/raw_signature.h"

namespace vela::test {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::HasSubstr;

using Operations = FlowTest;

TEST_F(Operations, ABareSignatureIsTheOneThatOpensslMakes) {
    Block<char> signature;
    ASSERT_EQ(QXVELA_PureSign(bytesOf(kText), kRightPin, 0, kHashSha384 | kSignHashFirst, signature), 0);
    EXPECT_EQ(signature.get(), openssl("dgst -sha384 -sign " + pki("rsa.key") + " " + file("data", kText) +
                                       " | openssl base64"));
}

TEST_F(Operations, EmptyInputNeverReachesTheCard) {
    Block<char> signature;
    OwnedBlob clear;
    SecretBytes block;
    EXPECT_EQ(QXVELA_Sign({}, kWrongPin, 0, 0, signature), 5005);
    EXPECT_EQ(QXVELA_PureSign({}, kWrongPin, 0, 0, signature), 5005);
    EXPECT_EQ(QXVELA_Decrypt({}, kWrongPin, 0, clear), 5005);
    EXPECT_EQ(QXVELA_RSADecrypt({}, kWrongPin, 0, block), 5005);
    EXPECT_EQ(faults_.loads(), 0);
}

TEST_F(Operations, TheKeyIsFoundByTheCertificatesId) {
    removeCertificate("cert1");
    addCertificate("cert1", "rsa", "77");
    EXPECT_EQ(sign(kRightPin), 9100);
}

/// Its "cert1" is another certificate under the CKA_ID of the key.
class MismatchedCard : public FlowTest {
protected:
    MismatchedCard() : FlowTest("mismatched") {}
};

TEST_F(MismatchedCard, NothingIsSignedWithAKeyThatIsNotTheCertificates) {
    Block<char> signature;
    EXPECT_EQ(QXVELA_PureSign(bytesOf(kText), kRightPin, 0, kSignHashFirst | kHashSha256, signature), 5060);
    EXPECT_EQ(QXVELA_Sign(bytesOf(kText), kRightPin, 0, kHashSha256, signature), 5060);
    UtilBlock<char> xml;
    EXPECT_EQ(QXVELA_XMLSignTemplate("s", xmlTemplate().c_str(), kRightPin, 0, {}, xml), 5060);
    EXPECT_EQ(faults_.calls("C_Sign"), 0);
}

TEST_F(Operations, ListsCertificatesByKeyUsage) {
    const auto listed = [](int flags) {
        std::vector<std::string> texts;
        require(QXVELA_EnumCerts(flags, texts));
        return texts;
    };
    const std::string signing = rig::readFile(pki("rsa.pem"));
    const std::string encrypting = rig::readFile(pki("rsa-enc.pem"));
    EXPECT_THAT(listed(0), testing::UnorderedElementsAre(signing, encrypting));
    EXPECT_THAT(listed(KU_DIGITAL_SIGNATURE), ElementsAre(signing));
    EXPECT_THAT(listed(KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT), ElementsAre(encrypting));
    EXPECT_THAT(listed(KU_KEY_ENCIPHERMENT | KU_NON_REPUDIATION), ElementsAre());
    EXPECT_EQ(faults_.logins(), 0);
}

TEST_F(Operations, ACardIsDetectedByItsCertificateType) {
    int type = 0;
    EXPECT_EQ(QXVELA_DetectCard(0, type), 0);
    EXPECT_EQ(type, 101);
    removeCertificate("cert1");
    addCertificate("cert1", "leaf", "01");
    EXPECT_EQ(QXVELA_DetectCard(0, type), 5050);
    EXPECT_EQ(faults_.logins(), 0);
}

TEST_F(Operations, TheSerialNumberLosesItsPadding) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0123456789ABCDEF", "0123456789ABCDEF"},
        {"TW 42\xFF \0\xFF\xFF      "sv, "TW 42"},
        {"                ", ""},
    };
    for (const auto& [field, expected] : cases) {
        field.copy(faults_.settings().serialNumber.data(), field.size());
        std::string serial = "stale";
        EXPECT_EQ(QXVELA_GetSerialNumber(serial), 0);
        EXPECT_EQ(serial, expected);
    }
}

TEST_F(Operations, DecryptsAndLogsNoSecret) {
    require(
        qxlog_init("Test", file("log.ini", "[Test]\nLog Level=5\nLog File=" + dir_ / "flows.log\n").c_str()));
    OwnedBlob clear;
    EXPECT_EQ(QXVELA_Decrypt(envelope(), kWrongPin, 0, clear), 9039);
    EXPECT_EQ(QXVELA_Decrypt(envelope(), kRightPin, 0, clear), 0);
    EXPECT_EQ(clear.text(), kText);
    SecretBytes block;
    EXPECT_EQ(QXVELA_RSADecrypt("not base64!", kRightPin, 0, block), 5008);
    EXPECT_EQ(QXVELA_RSADecrypt(rsaBlock(), kRightPin, 0, block), 0);
    EXPECT_EQ(textOf(block), kText);
    EXPECT_EQ(sign(kRightPin), 0);

    const std::string log = rig::run("cat " + dir_ / "flows_*.log").output;
    EXPECT_THAT(log, testing::ContainsRegex(R"(QXXVELACrypt \d+ QXVELA_Sign -----Begin-----)"));
    EXPECT_THAT(log, HasSubstr("QXXVELA_Init getTokenInfo rtn = 0"));
    EXPECT_THAT(log, HasSubstr("QXXP11Crypt_XSignData 0 TimeCost:"));
    for (const std::string_view secret : {kRightPin.text(), kWrongPin.text(), kText}) {
        EXPECT_THAT(log, testing::Not(testing::AnyOf(HasSubstr(secret), HasSubstr(toHex(secret)))));
    }
}

}  // namespace
}  // namespace vela::test
