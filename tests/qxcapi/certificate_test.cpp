#include "qxcapi/certificate.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "qxcapi/certificate_fields.h"
#include "qxcapi/certificate_key.h"
#include "qxcapi/helpers.h"
#include "qxcapi/object_codec.h"

namespace vela::test {
namespace {

/// The text that a getter makes, or its result code.
template <class Getter, class Option>
std::wstring nameBy(Getter getter, const std::string& text, Option option) {
    Block<wchar_t> name;
    const int result = getter(text.c_str(), option, outPtr(name));
    return result == kOk ? name.get() : std::to_wstring(result);
}

template <class Getter, class Cert>
std::string textBy(Getter getter, Cert cert, int option) {
    std::string buffer(32, '#');
    require(getter(cert, option, buffer.data()));
    return buffer.c_str();
}

class Certificate : public CapiTest {
protected:
    /// A self-signed certificate, as PEM.
    static std::string issue(const std::string& options) {
        return openssl("req -x509 -utf8 -key " + pki("rsa.key") + " " + options);
    }

    /// As bare base64. Reading does not check the signature, so the times can be written over.
    std::string validBetween(const char* utcTime, const char* generalizedTime) const {
        std::string forged = issue("-subj /CN=x -days 36500 -set_serial 1 -outform DER");
        forged.replace(forged.find("\x17\x0D") + 2, 13, utcTime);
        forged.replace(forged.find("\x18\x0F") + 2, 15, generalizedTime);
        return openssl("base64 -in " + file("cert", forged));
    }

    const std::string der = rig::readFile(pki("rsa.der"));
    const std::string pem = rig::readFile(pki("rsa.pem"));
};

TEST_F(Certificate, GoesBetweenDerPemAndBase64) {
    const std::string base64 = openssl("base64 -in " + pki("rsa.der"));
    const std::string older =
        "-----BEGIN X509 CERTIFICATE-----\r\n" + base64 + "-----END X509 CERTIFICATE-----";
    for (const std::string& text : {pem, base64, older})
        EXPECT_EQ(capiEncode(capiDecode(kCapiCertificate, text, kDecodeText)), der);

    const CapiHandlePtr cert = capiDecode(kCapiCertificate, der);
    EXPECT_EQ(capiEncode(cert, kEncodeText, 1), pem);
    EXPECT_EQ(capiEncode(cert, kEncodeText, 0), base64);

    std::uint8_t buffer[8];
    QXXCryptBlob small{sizeof buffer, buffer};
    EXPECT_EQ(QXXCAPI_EncodeObject(cert.get(), kCapiPublicKey, &small, 0, 0), kWrongHandleType);
    EXPECT_EQ(QXXCAPI_EncodeObject(cert.get(), kCapiCertificate, &small, 0, 0), kBufferTooSmall);
    EXPECT_EQ(small.length, lengthOf(der));
}

TEST_F(Certificate, TellsWhyATextIsNone) {
    const std::pair<std::string, int> cases[] = {
        {"", kNotCertificate},
        {"QUJD", kNotCertificate},
        {openssl("base64 -in " + file("cut", der.substr(0, der.size() - 1))), kNotCertificate},
        {"QQ=", kBadBase64},
        {rig::readFile(pki("ca.crl")), kBadBase64},
        {pem.substr(0, pem.rfind("-----END")), kMalformedData}};
    for (const auto& [text, code] : cases)
        EXPECT_EQ(nameBy(QXXCAPI_CertTextGetIssuer, text, 0), std::to_wstring(code)) << text;
    EXPECT_EQ(decodeResult(kCapiHash, der), kBadArgument);
}

TEST_F(Certificate, ReadsNamesAndAttributes) {
    // No value here has a blank, which Wine would quote although it is asked not to.
    const std::string issued = issue("-subj /C=TW/CN=王小明/emailAddress=a@b.c -CAkey " + pki("rsa.key") +
                                     " -CA " + file("ca", issue("-subj /O=Org/CN=Root")));
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetIssuer, issued, 0), L"O=Org\r\nCN=Root");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubject, issued, 0), L"C=TW\r\nCN=王小明\r\nE=a@b.c");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubjectCNU, pem, kSubjectUnit), L"5001");

    const std::string full =
        issue("-subj '/C=TW/O=Org/OU=First/OU=Second/CN=王小明/emailAddress=a@b.c/serialNumber=42'");
    const std::pair<unsigned, const wchar_t*> cases[] = {
        {0x10000, L"王小明"}, {0x20000, L"a@b.c"}, {0x40000, L"Org"},    {0x80000, L"First"},
        {0x100000, L"TW"},    {0x200000, L"42"},   {0x30000, L"王小明"}, {0x1, L"5005"}};
    for (const auto& [flags, expected] : cases)
        EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubjectCNU, full, flags), expected) << flags;

    const std::string config = file("bmp.cnf", "[req]\ndistinguished_name=n\nstring_mask=MASK:0x800\n[n]\n");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubjectCNU, issue("-subj /CN=王小明 -config " + config),
                     kSubjectCommonName),
              L"王小明");
}

TEST_F(Certificate, AValueThatIsNoTextReadsAsNone) {
    const std::string universal =
        file("universal.cnf", "[req]\ndistinguished_name=n\nstring_mask=MASK:0x100\n[n]\n");
    // Windows gives a UniversalString four bytes a character; Wine turns it into a BMPString.
    EXPECT_THAT(nameBy(QXXCAPI_CertTextGetSubjectCNU, issue("-subj /CN=王小明 -config " + universal),
                       kSubjectCommonName),
                testing::AnyOf(L"5001", L"王小明"));

    // The same name, with its value as an OCTET STRING.
    std::string forged = issue("-subj /CN=Octets -outform DER");
    const std::string utf8 = "\x55\x04\x03\x0C\x06Octets";
    forged.replace(forged.rfind(utf8), utf8.size(), "\x55\x04\x03\x04\x06Octets");
    const std::string octets = openssl("base64 -in " + file("octets.der", forged));
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubjectCNU, octets, kSubjectCommonName), L"5001");
}

TEST_F(Certificate, ANameThatCannotBeReadIsNeverAnEmptyText) {
    // The common name as a UniversalString of two characters, 王小, in the place of eight in UTF-8.
    std::string forged = issue("-subj /CN=Replaced/O=Org -outform DER");
    const std::string utf8 = "\x0C\x08Replaced";
    forged.replace(forged.rfind(utf8), utf8.size(), std::string{"\x1C\x08\0\0\x73\x8B\0\0\x5C\x0F", 10});
    const std::string universal = file("universal.der", forged);
    const std::string text = openssl("base64 -in " + universal);
    ASSERT_EQ(openssl("x509 -inform DER -noout -subject -nameopt utf8,sep_comma_plus -in " + universal),
              "subject=CN=王小,O=Org\n");

    // Wine's CryptoAPI, on either platform, cannot decode that name, so neither of its attributes can be
    // read.
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubjectCNU, text, kSubjectOrganization), L"5001");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubject, text, 0), L"5001");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetIssuer, text, 0), L"CN=Replaced\r\nO=Org");
    EXPECT_EQ(nameBy(QXXCAPI_CertTextGetSubject, issue("-subj /"), 0), L"");
}

TEST_F(Certificate, ReadsTheSerialNumberAsEncoded) {
    const CapiHandlePtr cert =
        capiDecode(kCapiCertificate, issue("-subj /CN=x -set_serial 0x800102"), kDecodeText);
    OwnedBlob serial;
    ASSERT_EQ(QXXCAPI_CertGetSerialNumber(cert.get(), 0, &serial), kOk);
    EXPECT_EQ(toHex(serial.text()), "00800102");

    std::uint8_t buffer[3];
    QXXCryptBlob small{sizeof buffer, buffer};
    EXPECT_EQ(QXXCAPI_CertGetSerialNumber(cert.get(), 0, &small), kBufferTooSmall);
    EXPECT_EQ(small.length, 3);
    EXPECT_EQ(QXXCAPI_CertGetSerialNumber(cert.get(), 0, nullptr), kBadArgument);
    EXPECT_EQ(QXXCAPI_CertGetSerialNumber(nullptr, 0, &small), kBadArgument);
}

TEST_F(Certificate, NamesThreeVersions) {
    const std::pair<char, const char*> cases[] = {{0, "V1"}, {1, "V2"}, {2, "V3"}, {5, ""}};
    for (const auto& [field, expected] : cases) {
        std::string forged = der;
        forged[forged.find("\xA0\x03\x02\x01") + 4] = field;
        EXPECT_EQ(textBy(QXXCAPI_CertGetVersion, capiDecode(kCapiCertificate, forged).get(), 0), expected);
    }
}

TEST_F(Certificate, ReadsUtcTimes) {
    const std::string text = validBetween("991231235958Z", "20520229010203Z");
    EXPECT_EQ(textBy(QXXCAPI_CertTextGetNotBefore, text.c_str(), 0), "19991231235958+0000");
    EXPECT_EQ(textBy(QXXCAPI_CertTextGetNotAfter, text.c_str(), 0), "20520229010203+0000");
}

// CTest runs this one in two time zones.
TEST_F(Certificate, DISABLED_ReadsLocalTimeAsTheInstantThatItsOffsetNames) {
    const char* expected = std::getenv("EXPECTED_TIME");
    ASSERT_NE(expected, nullptr);
    const std::string text = validBetween("240701000000Z", "99991231235959Z");
    EXPECT_EQ(textBy(QXXCAPI_CertTextGetNotBefore, text.c_str(), 1), expected);
    EXPECT_EQ(textBy(QXXCAPI_CertTextGetNotBefore, text.c_str(), 0), "20240701000000+0000");
    EXPECT_EQ(textBy(QXXCAPI_CertTextGetNotAfter, text.c_str(), 1),
              textOf(expected).ends_with("-0500") ? "99991231185959-0500" : "99991231235959+0000");
}

TEST_F(Certificate, GivesItsRsaPublicKey) {
    CapiHandlePtr key;
    ASSERT_EQ(QXXCAPI_GetCertPublicKey(capiDecode(kCapiCertificate, der).get(), outPtr(key)), kOk);
    EXPECT_EQ(capiEncode(key, kEncodeText, 1), openssl("x509 -noout -pubkey -in " + pki("rsa.pem")));

    CapiHandlePtr none;
    EXPECT_EQ(QXXCAPI_GetCertPublicKey(key.get(), outPtr(none)), kWrongHandleType);
    const CapiHandlePtr ec = capiDecode(kCapiCertificate, rig::readFile(pki("ec256.der")));
    EXPECT_EQ(QXXCAPI_GetCertPublicKey(ec.get(), outPtr(none)), kCallFailed);
}

TEST_F(Certificate, LeavesNothingBehindWhereverMemoryRunsOut) {
    const auto readKey = [&] {
        CapiHandlePtr cert;
        CapiHandlePtr key;
        OwnedBlob text;
        QX_TRY(
            QXXCAPI_DecodeObject(outPtr(cert), kCapiCertificate, pem.data(), lengthOf(pem), kDecodeText, 0));
        QX_TRY(QXXCAPI_GetCertPublicKey(cert.get(), outPtr(key)));
        return QXXCAPI_EncodeObject(key.get(), kCapiPublicKey, &text, kEncodeText, 0);
    };
    int left = -1;
    beforeAllocation([&](std::size_t) { return left-- != 0; });
    for (int allowed = 0; left < 0; ++allowed) {
        left = allowed;
        const int result = readKey();
        EXPECT_EQ(result, left < 0 ? kOutOfMemory : kOk) << allowed;
    }
}

}  // namespace
}  // namespace vela::test
