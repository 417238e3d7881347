#include <gmock/gmock.h>
#include <openssl/x509v3.h>

#include "rig/files.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/oid.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/cert_builder.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/crl_builder.h"
#include "toolkit/x509/crl_entries.h"
#include "toolkit/x509/crl_fields.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/reported_failures.h"
#include "toolkit/x509/request_builder.h"

namespace vela {
namespace {

using test::certificate;
using test::derOf;
using test::pki;
using test::privateKey;
using test::publicKey;
using test::require;
using test::textOrCode;
using test::toHex;
using testing::AllOf;
using testing::HasSubstr;

constexpr char kDate[] = "240229120000+0000";
constexpr char kDateRead[] = "20240229120000+0000";

HandlePtr create(int (*creator)(QXXCryptHandle**)) {
    HandlePtr handle;
    require(creator(outPtr(handle)));
    return handle;
}

/// What `openssl COMMAND` prints for the object.
std::string shown(const HandlePtr& object, const std::string& command) {
    const rig::TempDir dir;
    rig::writeFile(dir / "object", derOf(object));
    return test::openssl(command + " -inform DER -noout -in " + dir / "object");
}

QXXCryptBlob blobOf(Bytes& bytes) {
    return {lengthOf(bytes), bytes.data()};
}

class CertBuilder : public testing::Test {
protected:
    X509* object() { return static_cast<X509*>(cert_->object); }

    std::string lastValue() {
        X509_EXTENSION* last = X509_get_ext(object(), X509_get_ext_count(object()) - 1);
        return toHex(textOf(stringBytes(X509_EXTENSION_get_data(last))));
    }

    /// The extension's value in hex, or the result code.
    std::string set(const char* name, const void* value) {
        const int result = QXXCrypt_CertSetExtension(cert_.get(), name, value, 0);
        return result == kOk ? lastValue() : std::to_string(result);
    }

    std::string setBytes(const char* name, Bytes bytes) {
        const QXXCryptBlob blob = blobOf(bytes);
        return set(name, &blob);
    }

    const HandlePtr cert_ = create(QXXCrypt_CreateCert);
};

TEST_F(CertBuilder, OpensslVerifiesTheCertificate) {
    QXXCryptHandle* cert = cert_.get();
    require(QXXCrypt_CertSetSerialNumber(cert, "00fF"));
    require(QXXCrypt_CertSetIssuer(cert, certificate("ca").get()));
    require(QXXCrypt_CertSetSubjectName(cert, " CN = 王小明 \r\nE=a@b\nS=Region\ndn=q\n2.5.4.10=a=b\n"));
    require(QXXCrypt_CertSetNotBefore(cert, kDate));
    require(QXXCrypt_CertSetNotAfter(cert, "20991231235959+0000"));
    require(QXXCrypt_CertSetPublicKey(cert, publicKey("ec256").get()));
    EXPECT_EQ(X509_get_version(object()), X509_VERSION_1);
    require(QXXCrypt_CertSetExtension(cert, "basicConstraints", "CA:TRUE,pathlen:2", 1));
    require(QXXCrypt_CertSetExtension(cert, "2.5.29.17", "DNS=host\tDirName=CN=a\nO=b\tmsUPN=u@d", 0));
    require(QXXCrypt_SignObject(cert, privateKey("ca").get(), kHashSha256));

    EXPECT_THAT(shown(cert_, "x509 -text -nameopt utf8,sep_comma_plus"),
                AllOf(HasSubstr("Version: 3"), HasSubstr("Serial Number: 255"),
                      HasSubstr("CN=王小明,emailAddress=a@b,ST=Region,dnQualifier=q,O=a=b"),
                      HasSubstr("Feb 29 12:00:00 2024 GMT"), HasSubstr("Dec 31 23:59:59 2099 GMT"),
                      HasSubstr("Constraints: critical"), HasSubstr("CA:TRUE, pathlen:2"),
                      HasSubstr("DNS:host, DirName:/CN=a/O=b, othername: UPN::u@d")));
    const rig::TempDir dir;
    rig::writeFile(dir / "cert.der", derOf(cert_));
    test::openssl("verify -CAfile " + pki("ca.pem") + " " + dir / "cert.der");
    EXPECT_EQ(QXXCrypt_VerifyObject(cert, publicKey("ca").get()), kOk);
    require(QXXCrypt_CertSetIssuerName(cert, "CN=Other"));
    EXPECT_EQ(QXXCrypt_VerifyObject(cert, publicKey("ca").get()), kSignatureInvalid);

    EXPECT_EQ(QXXCrypt_SignObject(cert, publicKey("ca").get(), 0), kWrongHandleType);
    EXPECT_EQ(QXXCrypt_SignObject(nullptr, privateKey("ca").get(), 0), kBadArgument);
    EXPECT_EQ(QXXCrypt_VerifyObject(publicKey("ca").get(), publicKey("ca").get()), kWrongHandleType);
}

TEST_F(CertBuilder, Times) {
    const std::pair<const char*, const char*> cases[] = {
        {"20250101000000+0000", "24:20250101000000Z"},
        {"250101000000+0800", "23:250101000000+0800"},
        {"250101000000-0000", "23:250101000000Z"},
        {"2025010100000+0000", "5045"},
        {"20250230000000+0000", "5045"},
        {"", "5045"},
    };
    for (const auto& [text, expected] : cases) {
        const int result = QXXCrypt_CertSetNotBefore(cert_.get(), text);
        const ASN1_TIME* time = X509_get0_notBefore(object());
        const std::string stored = std::to_string(time->type) + ':' + std::string{textOf(stringBytes(time))};
        EXPECT_EQ(result == kOk ? stored : std::to_string(result), expected) << text;
    }
}

TEST_F(CertBuilder, SerialNumbers) {
    const std::string longest(2048, '7');
    const std::pair<std::string, std::string> cases[] = {
        {"ABC", "0ABC"}, {"000080", "0080"},      {"0000", "00"}, {longest, longest},
        {"XYZ", "5045"}, {longest + '7', "5003"}, {"", "5005"},
    };
    for (const auto& [text, expected] : cases) {
        const int result = QXXCrypt_CertSetSerialNumber(cert_.get(), text.c_str());
        OwnedBlob serial;
        require(QXXCrypt_CertGetSerialNumber(cert_.get(), 0, &serial));
        EXPECT_EQ(result == kOk ? toHex(serial.text()) : std::to_string(result), expected) << text;
    }
}

TEST_F(CertBuilder, ABadNameChangesNothing) {
    const std::string longest = "title=" + std::string(1016, ' ') + 'x';
    require(QXXCrypt_CertSetSubjectName(cert_.get(), longest.c_str()));
    for (const std::string& text : std::initializer_list<std::string>{longest + 'x', "CN=a\nO", "CN=a\n\nO=b",
                                                                      " =a", "cn=a", "C=TWN", "CN=\xFF"})
        EXPECT_EQ(QXXCrypt_CertSetSubjectName(cert_.get(), text.c_str()), kMalformedData) << text;
    EXPECT_EQ(textOrCode([&](char** out) { return QXXCrypt_CertGetSubject(cert_.get(), 0, out); }),
              "title=x");
    require(QXXCrypt_CertSetSubjectName(cert_.get(), ""));
    EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(object())), 0);
}

TEST_F(CertBuilder, ANameReadsBackAsTheTextItWasMadeOf) {
    // Characters below U+0100 would fit a T61String, which holds them as Latin-1.
    require(QXXCrypt_CertSetSubjectName(cert_.get(), "CN=\xC3\x82\xC2\xA4 a;b\nO=Org"));
    EXPECT_EQ(textOrCode([&](char** out) { return QXXCrypt_CertGetSubject(cert_.get(), 0, out); }),
              "CN=\xC3\x82\xC2\xA4 a;b\r\nO=Org");
    require(QXXCrypt_CertSetSerialNumber(cert_.get(), "01"));
    require(QXXCrypt_CertSetIssuer(cert_.get(), certificate("ca").get()));
    require(QXXCrypt_CertSetNotBefore(cert_.get(), kDate));
    require(QXXCrypt_CertSetNotAfter(cert_.get(), kDate));
    require(QXXCrypt_CertSetPublicKey(cert_.get(), publicKey("ec256").get()));
    require(QXXCrypt_SignObject(cert_.get(), privateKey("ca").get(), kHashSha256));
    EXPECT_THAT(shown(cert_, "x509 -subject -nameopt utf8,sep_comma_plus,show_type"),
                HasSubstr("CN=UTF8STRING:\xC3\x82\xC2\xA4 a;b,O=PRINTABLESTRING:Org"));
}

TEST_F(CertBuilder, GeneralNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"DNS=a\t IP Address = 10.0.0.255", "300982016187040A0000FF"},
        {"URI=u\tE=e\tEmail=f", "3009860175810165810166"},
        {"Registered ID=1.2.3", "300488022A03"},
        {"msUPN=\xE9", "3014A012060A2B060104018237140203A0040C02C3A9"},
        {"IP Address=1.2.3.256", "5045"},
        {"IP Address=1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1", "5045"},
        {"DNS=a\tX400Name=b", "5045"},
        {"DNS=\xE9", "5045"},
        {"DirName=nothing", "5045"},
        {"", "5045"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(set("issuerAltName", text), expected) << text;
    // Each success has replaced the extension, and no failure has removed it.
    EXPECT_EQ(X509_get_ext_count(object()), 1);
}

TEST_F(CertBuilder, ValueRecords) {
    EXPECT_EQ(setBytes("certificatePolicies", {1}), "5004");
    EXPECT_EQ(setBytes("no such", {1}), "5005");
    EXPECT_EQ(set("basicConstraints", "CA:perhaps"), "-1");
    EXPECT_EQ(X509_get0_extensions(object()), nullptr);
    EXPECT_EQ(X509_get_version(object()), X509_VERSION_1);

    EXPECT_EQ(setBytes("keyUsage", {0xA0, 0}), "030205A0");
    EXPECT_EQ(setBytes("nsCertType", {0, 0}), "030100");
    EXPECT_EQ(setBytes("subjectKeyIdentifier", {0, 1}), "04020001");
    EXPECT_EQ(setBytes("crlNumber", {0, 0, 0x80}), "02020080");
    EXPECT_EQ(set("crlDistributionPoints", "URI=u"), "30093007A005A003860175");

    Bytes keyId{1, 2};
    const QXXCryptBlob blob = blobOf(keyId);
    const auto setId = [&](const QXXCryptAuthorityKeyId& id) { return set("authorityKeyIdentifier", &id); };
    EXPECT_EQ(setId({&blob, "5", "DNS=a"}), "300C80020102A103820161820105");
    EXPECT_EQ(setId({.keyId = &blob}), "300480020102");
    EXPECT_EQ(setId({.serial = "x"}), "5045");
    EXPECT_EQ(setId({.issuer = "x"}), "5045");
}

TEST_F(CertBuilder, Purposes) {
    const auto purposes = [&] {
        const Owned<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free> list{static_cast<EXTENDED_KEY_USAGE*>(
            X509_get_ext_d2i(object(), NID_ext_key_usage, nullptr, nullptr))};
        std::string names;
        for (const ASN1_OBJECT* oid : itemsOf<ASN1_OBJECT>(list.get())) names += oidShortName(oid) + ' ';
        return names;
    };
    EXPECT_EQ(QXXCrypt_CertAddExtendedKeyUsage(cert_.get(), "1.2.3", 0), kOutOfMemory);
    setBytes("keyUsage", {0x80});
    for (const char* oid : {"1.2.3", "1.3.6.1.5.5.7.3.9", "1.2.3"})
        EXPECT_EQ(QXXCrypt_CertAddExtendedKeyUsage(cert_.get(), oid, 0), kOk);
    EXPECT_EQ(QXXCrypt_CertAddExtendedKeyUsage(cert_.get(), "x", 0), kBadArgument);
    EXPECT_EQ(purposes(), "1.2.3 OCSPSigning 1.2.3 ");

    setBytes("extendedKeyUsage", {0x41, 0x08});
    EXPECT_EQ(purposes(), "serverAuth msEFS msSmartcardLogin ");
    setBytes("extendedKeyUsage", {0xFF, 0xFF});
    EXPECT_EQ(
        purposes(),
        "serverAuth clientAuth emailProtection codeSigning timeStamping msCodeInd msCodeCom msCTLSign msSGC "
        "msEFS nsSGC deltaCRL CRLReason invalidityDate SXNetID msSmartcardLogin ");
}

TEST_F(CertBuilder, ExtensionsByIdentifier) {
    test::ReportedFailures failures;
    for (const char* oid : {"1.2.3", "1.2.4", "1.2.3", "2.5.29.14"})
        EXPECT_EQ(QXXCrypt_CertSetOIDExtension(cert_.get(), oid, "04:01fF", 1), kOk);
    EXPECT_EQ(lastValue(), "0401FF");
    EXPECT_EQ(X509_get_version(object()), X509_VERSION_3);

    EXPECT_EQ(QXXCrypt_CertSetOIDExtension(cert_.get(), "1.2.3", "041", 0), kCallFailed);
    EXPECT_EQ(failures.take(), "error qxxCryptSetExtensionByOID string_to_hex");
    EXPECT_EQ(QXXCrypt_CertSetOIDExtension(cert_.get(), "x", "0500", 0), kCallFailed);
    EXPECT_EQ(failures.take(), "X509_EXTENSION_create_by_NID == NULL");
    EXPECT_EQ(X509_get_ext_count(object()), 4);
}

TEST(RequestBuilder, OpensslVerifiesAWholeRequest) {
    HandlePtr request;
    require(QXXCrypt_GenerateCertRequest(privateKey("rsa").get(), nullptr, "CN=Test\nO=Org",
                                         "DNS:a,email:b@c", "secret", 0, 0xFF, kHashSha384, outPtr(request)));
    EXPECT_THAT(shown(request, "req -verify -text"),
                AllOf(HasSubstr("verify OK"), HasSubstr("sha384WithRSA"), HasSubstr(":secret"),
                      HasSubstr(" Digital Signature, Key Encipherment, Data Encipherment\n"),
                      HasSubstr("DNS:a, email:b@c")));
    EXPECT_EQ(textOrCode([&](char** out) { return QXXCrypt_CertReqGetSubject(request.get(), 0, out); }),
              "CN=Test\r\nO=Org");
    HandlePtr key;
    require(QXXCrypt_CertReqGetPublicKey(request.get(), outPtr(key)));
    EXPECT_EQ(QXXCrypt_KeyPairMatch(key.get(), privateKey("rsa").get()), kOk);
}

TEST(RequestBuilder, SignedElsewhere) {
    for (const char* name : {"rsa", "ec256"}) {
        HandlePtr request;
        require(QXXCrypt_GenerateCertRequest(nullptr, publicKey(name).get(), nullptr, nullptr, nullptr,
                                             kRequestUnsigned, KU_KEY_ENCIPHERMENT, 0, outPtr(request)));
        require(QXXCrypt_CertReqSetSubjectAltNames(request.get(), "IP:10.0.0.1"));
        OwnedBlob digest;
        require(QXXCrypt_CertReqGetHash(request.get(), kHashSha256, &digest));
        OwnedBlob signature;
        require(
            QXXCrypt_PureSign(privateKey(name).get(), digest.data, digest.length, kHashSha256, &signature));
        EXPECT_EQ(QXXCrypt_CertReqSetSignature(request.get(), signature.data, 15, kHashSha256), kBadArgument);
        require(QXXCrypt_CertReqSetSignature(request.get(), signature.data, signature.length, kHashSha256));
        EXPECT_THAT(shown(request, "req -verify -text"),
                    AllOf(HasSubstr("verify OK"), HasSubstr("Key Encipherment"), HasSubstr("10.0.0.1")));
    }
}

TEST(RequestBuilder, Refusals) {
    const HandlePtr key = privateKey("ec256");
    const auto generate = [](const HandlePtr& privateHalf, const char* subject, const char* altNames,
                             int options, int hashId) {
        HandlePtr request;
        const int result = QXXCrypt_GenerateCertRequest(privateHalf.get(), nullptr, subject, altNames,
                                                        nullptr, options, 0, hashId, outPtr(request));
        EXPECT_FALSE(request);
        return result;
    };
    EXPECT_EQ(generate(nullptr, "", "", kRequestUnsigned, 0), kBadArgument);
    EXPECT_EQ(generate(publicKey("ec256"), "", "", kRequestUnsigned, 0), kWrongHandleType);
    EXPECT_EQ(generate(key, "CN", "", 0, 0), kMalformedData);
    EXPECT_EQ(generate(key, "", "", 0, kHashMd5), kSigningFailed);

    const HandlePtr request = create(QXXCrypt_CreateCertRequest);
    for (const char* names : {"DNS:a,what:b", "IP:x", "dirName:section", "@section", "email:copy",
                              "otherName:1.2.3;SEQUENCE:section"}) {
        EXPECT_EQ(generate(key, "CN=a", names, 0, 0), kMalformedData) << names;
        EXPECT_EQ(QXXCrypt_CertReqSetSubjectAltNames(request.get(), names), kMalformedData) << names;
    }
    EXPECT_EQ(QXXCrypt_CertReqSetSubjectAltNames(request.get(), ""), kOk);
    EXPECT_EQ(X509_REQ_get_attr_count(static_cast<X509_REQ*>(request->object)), 0);
    HandlePtr none;
    EXPECT_EQ(QXXCrypt_CertReqGetPublicKey(request.get(), outPtr(none)), kCallFailed);
}

TEST(KeyPairMatch, ComparesPublicHalves) {
    EXPECT_EQ(QXXCrypt_KeyPairMatch(privateKey("ec256").get(), publicKey("ec256").get()), kOk);
    EXPECT_EQ(QXXCrypt_KeyPairMatch(privateKey("ec256").get(), publicKey("ec384").get()), kKeyMismatch);
    EXPECT_EQ(QXXCrypt_KeyPairMatch(publicKey("rsa").get(), publicKey("rsa-enc").get()), kKeyMismatch);
    EXPECT_EQ(QXXCrypt_KeyPairMatch(publicKey("rsa").get(), publicKey("ec256").get()), kKeyMismatch);
    EXPECT_EQ(QXXCrypt_KeyPairMatch(publicKey("rsa").get(), certificate("rsa").get()), kWrongHandleType);
    HandlePtr other;
    require(wrapPrivateKey(KeyPtr{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")}, outPtr(other)));
    EXPECT_EQ(QXXCrypt_KeyPairMatch(other.get(), other.get()), kCallFailed);
}

class CrlBuilder : public testing::Test {
protected:
    long version() { return X509_CRL_get_version(static_cast<X509_CRL*>(crl_->object)); }

    std::pair<std::string, int> find(const char* serial) {
        char date[kTimeTextSize] = "unset";
        int reason = -1;
        require(QXXCrypt_CRLGetRevoked(crl_.get(), serial, date, &reason));
        return {date, reason};
    }

    std::string serials() {
        int count = -1;
        require(QXXCrypt_CRLGetRevokedCount(crl_.get(), &count));
        std::string text;
        for (int i = 0; i <= count; ++i) {
            OwnedBlob serial;
            char date[kTimeTextSize];
            int reason = 0;
            EXPECT_EQ(QXXCrypt_CRLGetRevokedInfo(crl_.get(), i, &serial, date, &reason),
                      i < count ? kOk : kCallFailed);
            text += toHex(serial.text()) + ' ';
        }
        return text;
    }

    HandlePtr crl_ = create(QXXCrypt_CreateCRL);
};

TEST_F(CrlBuilder, OpensslVerifiesTheCrl) {
    require(QXXCrypt_CRLSetIssuer(crl_.get(), certificate("ca").get()));
    require(QXXCrypt_CRLSetLastUpdate(crl_.get(), kDate));
    require(QXXCrypt_CRLSetNextUpdate(crl_.get(), "20991231235959+0000"));
    require(QXXCrypt_CRLAddCertRevoked(crl_.get(), certificate("rsa").get(), kDate, 5021));
    Bytes number{1, 0};
    const QXXCryptBlob blob = blobOf(number);
    require(QXXCrypt_CRLSetExtension(crl_.get(), "crlNumber", &blob, 0));
    require(QXXCrypt_SignObject(crl_.get(), privateKey("ca").get(), kHashSha256));
    EXPECT_THAT(shown(crl_, "crl -text -CAfile " + pki("ca.pem")),
                AllOf(HasSubstr("verify OK"), HasSubstr("Version 2"), HasSubstr("Dec 31 23:59:59 2099 GMT"),
                      HasSubstr(" 256\n"), HasSubstr("Serial Number: 1003"), HasSubstr("Key Compromise")));

    crl_ = test::decode(kHandleCrl, derOf(crl_));
    char date[kTimeTextSize];
    int reason = 0;
    require(QXXCrypt_CRLGetCertRevoked(crl_.get(), certificate("rsa").get(), date, &reason));
    EXPECT_STREQ(date, kDateRead);
    EXPECT_EQ(reason, 5021);
    require(QXXCrypt_CRLGetNextUpdate(crl_.get(), date, 0));
    EXPECT_STREQ(date, "20991231235959+0000");
    require(QXXCrypt_CRLGetLastUpdate(crl_.get(), date, 0));
    EXPECT_STREQ(date, kDateRead);
}

TEST_F(CrlBuilder, ReadsAndChangesOpensslsCrl) {
    crl_ = test::decode(kHandleCrl, rig::readFile(pki("ca.crl")), kDecodeText);
    const auto issuer = [&](char** out) { return QXXCrypt_CRLGetIssuer(crl_.get(), 0, out); };
    EXPECT_EQ(textOrCode(issuer), "C=TW\r\nO=VELA Test\r\nCN=Test Root CA");
    QXXCryptAttrList list;
    EXPECT_EQ(QXXCrypt_CRLGetExtension(crl_.get(), "issuerAltName", 0, &list, nullptr), kNotFound);
    require(QXXCrypt_CRLGetExtension(crl_.get(), "2.5.29.20", 0, &list, nullptr));
    EXPECT_EQ(textOf(list.value.data, list.value.length), "\x01");
    qxxCrypt_FreeAttrList(&list);
    require(QXXCrypt_CRLSortRevoked(crl_.get()));
    EXPECT_EQ(find("1"), std::pair(std::string{}, 0));
    EXPECT_EQ(QXXCrypt_VerifyObject(crl_.get(), publicKey("ca").get()), kOk);

    require(QXXCrypt_CRLSetExtension(crl_.get(), "issuerAltName", "DNS=a", 0));
    EXPECT_EQ(QXXCrypt_VerifyObject(crl_.get(), publicKey("ca").get()), kSignatureInvalid);
    EXPECT_EQ(QXXCrypt_CRLSetIssuerName(crl_.get(), "CN"), kMalformedData);
    require(QXXCrypt_CRLSetIssuerName(crl_.get(), "CN=Other"));
    EXPECT_EQ(textOrCode(issuer), "CN=Other");
}

TEST_F(CrlBuilder, ReasonsAndOrder) {
    EXPECT_EQ(QXXCrypt_CRLAddRevoked(crl_.get(), "1", kDate, -1), kBadArgument);
    EXPECT_EQ(QXXCrypt_CRLAddRevoked(crl_.get(), "1", "today", 5021), kMalformedData);
    EXPECT_EQ(QXXCrypt_CRLAddCertRevoked(crl_.get(), create(QXXCrypt_CreateCert).get(), kDate, 0),
              kCallFailed);
    const struct {
        const char* serial;
        int given;
        int read;
    } entries[] = {
        {"0100", 0, 5020}, {"FF", 5020, 5020}, {"03", 3, 5023}, {"80", 5028, 5028}, {"00", 9, 5001}};
    for (const auto& [serial, given, read] : entries) {
        require(QXXCrypt_CRLAddRevoked(crl_.get(), serial, kDate, given));
        EXPECT_EQ(version(), given == 0 ? X509_CRL_VERSION_1 : X509_CRL_VERSION_2);
    }
    for (const char* order : {"0100 FF 03 80 00  ", "00 03 80 FF 0100  "}) {
        for (const auto& [serial, given, read] : entries)
            EXPECT_EQ(find(serial), std::pair(std::string{kDateRead}, read)) << serial;
        EXPECT_EQ(find("04"), std::pair(std::string{}, 0));
        EXPECT_EQ(serials(), order);
        require(QXXCrypt_CRLSortRevoked(crl_.get()));
    }
    require(QXXCrypt_CRLAddRevoked(crl_.get(), "01", kDate, 5024));
    EXPECT_EQ(find("1").second, 5024);
}

TEST_F(CrlBuilder, AnEntryIsReadWholeOrNotAtAll) {
    require(QXXCrypt_CRLAddRevoked(crl_.get(), "0100", kDate, 5021));
    std::uint8_t byte = 0;
    QXXCryptBlob serial{1, &byte};
    char date[kTimeTextSize] = "unset";
    int reason = -1;
    EXPECT_EQ(QXXCrypt_CRLGetRevokedInfo(crl_.get(), 0, &serial, date, &reason), kBufferTooSmall);
    EXPECT_EQ(std::tuple(serial.length, std::string{date}, reason), std::tuple(2, std::string{"unset"}, -1));
}

TEST(FieldValues, Hex) {
    char text[6] = "";
    EXPECT_EQ(qxxCrypt_BytesToHexText("\x0A\xFF", 2, text, 5, ':'), kBufferTooSmall);
    EXPECT_EQ(qxxCrypt_BytesToHexText("\x0A\xFF", 2, text, 6, ':'), kOk);
    EXPECT_STREQ(text, "0A:FF");
    EXPECT_EQ(qxxCrypt_BytesToHexText("\x0A\xFF", 2, text, 5, 0), kOk);
    EXPECT_STREQ(text, "0AFF");

    std::uint8_t bytes[2] = {};
    EXPECT_EQ(qxxCryptX_HexToBytes("aBc", 3, bytes, 2), 2);
    EXPECT_THAT(bytes, testing::ElementsAre(0x0A, 0xBC));
    EXPECT_EQ(qxxCryptX_HexToBytes("aBc", 3, bytes, 1), -1);
    EXPECT_EQ(qxxCryptX_HexToBytes("a c", 3, bytes, 2), -2);
}

}  // namespace
}  // namespace vela
