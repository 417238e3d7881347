#include "control/flows/certificate_choice.h"

#include <openssl/x509v3.h>

#include "control/flows/card_queries.h"
#include "control/flows/decryption.h"
#include "control/flows/flow_fixture.h"

namespace vela::test {
namespace {

constexpr char kSigns[] = "digitalSignature";
constexpr char kSignsAndWraps[] = "digitalSignature,keyEncipherment";
constexpr char kEncrypts[] = "dataEncipherment";

QXXP11_Object recordOf(std::string_view der) {
    QXXP11_CertificateDetail detail;
    detail.value.assign(der.begin(), der.end());
    QXXP11_Object record;
    record.detail = detail;
    return record;
}

/// A certificate for these years. A NULL usage leaves the extension out.
QXXP11_Object cert(const char* usage, int from, int until = 2099) {
    const HandlePtr handle = certificate("rsa");
    auto* x509 = static_cast<X509*>(handle->object);
    ASN1_TIME_set_string_X509(X509_getm_notBefore(x509), (std::to_string(from) + "0101000000Z").c_str());
    ASN1_TIME_set_string_X509(X509_getm_notAfter(x509), (std::to_string(until) + "0101000000Z").c_str());
    X509_EXTENSION_free(X509_delete_ext(x509, X509_get_ext_by_NID(x509, NID_key_usage, -1)));
    if (usage) {
        const Owned<X509_EXTENSION, X509_EXTENSION_free> extension{
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, usage)};
        X509_add_ext(x509, extension.get(), -1);
    }
    i2d_re_X509_tbs(x509, nullptr);
    return recordOf(derOf(handle));
}

/// The index, or the result code when there is none.
int choice(int usage, int flags, const QXXP11_ObjectList& certs) {
    int selected = CertificateChoice::kNone;
    const int result = chooseLatest(certs, usage, flags, selected);
    return result == kOk ? selected : result;
}

TEST(CertificateChoice, ForSigning) {
    const auto chosen = [](int flags, const QXXP11_ObjectList& certs) {
        return choice(KU_DIGITAL_SIGNATURE, flags, certs);
    };
    EXPECT_EQ(chosen(0, {cert(kSignsAndWraps, 2018), cert(kEncrypts, 2021), cert(kSigns, 2019)}), 2);
    EXPECT_EQ(chosen(0, {cert(kSignsAndWraps, 2019), cert(kSigns, 2019)}), 0);
    EXPECT_EQ(chosen(0, {cert(kSigns, 2019), cert(kSigns, 2020)}), 0);
    EXPECT_EQ(chosen(0, {cert(kSignsAndWraps, 2019), cert(kSigns, 2018), cert(kSigns, 2020)}), 0);
    EXPECT_EQ(chosen(kFlagByNotAfter, {cert(kSignsAndWraps, 2019, 2049), cert(kSigns, 2018, 2050)}), 1);
    EXPECT_EQ(chosen(0, {cert(kSigns, 2001, 2002), cert(kSigns, 2000)}), 0);
    EXPECT_EQ(chosen(kFlagValidNow, {cert(kSigns, 2001, 2002), cert(kSigns, 2000)}), 1);
    EXPECT_EQ(chosen(0, {recordOf("junk"), {}, cert(kSignsAndWraps, 2019), cert(nullptr, 2020)}), 2);

    EXPECT_EQ(chosen(0, {}), 5010);
    EXPECT_EQ(chosen(0, {recordOf("junk"), cert(kEncrypts, 2019)}), 5010);
    EXPECT_EQ(chosen(0, {cert(kEncrypts, 2019), recordOf("junk")}), 5040);
    EXPECT_EQ(chosen(kFlagValidNow, {cert(kSigns, 2001, 2002)}), 5011);
    EXPECT_EQ(chosen(kFlagValidNow, {cert(kSigns, 2098)}), 5012);
}

TEST(CertificateChoice, ForDecryptingLooksAtAllEvenTheExpired) {
    const QXXP11_ObjectList certs{cert(kEncrypts, 2000), cert(kSignsAndWraps, 2020),
                                  cert(kEncrypts, 2001, 2002)};
    EXPECT_EQ(choice(KU_DATA_ENCIPHERMENT, kFlagValidNow, certs), 2);
    EXPECT_EQ(choice(KU_DATA_ENCIPHERMENT, kFlagByNotAfter, certs), 0);
}

using CardChoice = FlowTest;

TEST_F(CardChoice, WithoutTheLabelTheKeyUsageDecides) {
    removeCertificate("cert1");
    EXPECT_EQ(sign(kWrongPin), 5010);
    EXPECT_EQ(faults_.logins(), 0);

    addCertificate("mine", "rsa", "01");
    EXPECT_EQ(sign(kRightPin, kFlagCert1First), 0);
}

TEST_F(CardChoice, TheLabelIsTakenUntested) {
    removeCertificate("cert1");
    addCertificate("mine", "rsa", "01");
    addCertificate("cert1", "rsa-enc", "02");

    QXXVELA_CONTEXT kept;
    require(QXVELA_SignInit(kept, kNoPin, kFlagNoLogin));
    OwnedBlob pem;
    require(QXVELA_GetCachedCert(kept, pem));
    EXPECT_EQ(pem.text(), rig::readFile(pki("rsa-enc.pem")));

    std::vector<std::string> listed{"stale"};
    EXPECT_EQ(QXVELA_EnumCerts(KU_DIGITAL_SIGNATURE, listed), 0);
    EXPECT_THAT(listed, testing::IsEmpty());
}

TEST_F(CardChoice, NoPinIsTriedWhenTheListHasNoEncryptionCertificate) {
    OwnedBlob clear;
    EXPECT_EQ(QXVELA_Decrypt(envelope(), kWrongPin, kFlagCert1First, clear), 5010);
    EXPECT_EQ(faults_.logins(), 0);
}

}  // namespace
}  // namespace vela::test
