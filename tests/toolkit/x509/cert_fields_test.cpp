/*
 * Checks how single fields are read out of a certificate handle, and how the end entity's
 * certificate is picked from a list. Test certificates are either fixtures fetched by name or made
 * on the spot by issue(), whose order sets what the case is about and leaves the rest at defaults.
 * Text results go through textOrCode, which shows a failed call as its code in angle brackets, so
 * one string comparison covers success and failure alike. The tests share no state and can run in
 * any order.
 */
#include "toolkit/x509/cert_fields.h"

#include <gtest/gtest.h>

#include "toolkit/helpers.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/cert_list.h"

namespace vela {
namespace {

using namespace std::string_literals;
using test::issue;
using test::textOrCode;

// Flags of 0 ask for the whole name, one attribute to a line; a flag asks for the value of a
// single attribute.
std::string subjectOf(const HandlePtr& cert, int flags = 0) {
    return textOrCode([&](char** out) { return QXXCrypt_CertGetSubject(cert.get(), flags, out); });
}

std::string algorithmOf(const HandlePtr& cert) {
    return textOrCode([&](char** out) { return QXXCrypt_CertGetSignatureAlgorithm(cert.get(), 0, out); });
}

TEST(CertFields, NamesAreLinesOfAttributes) {
    const HandlePtr cert = test::certificate("rsa");
    EXPECT_EQ(subjectOf(cert), "C=TW\r\nO=VELA Test\r\nCN=王小明\r\nEmail=ming@example.com");
    EXPECT_EQ(textOrCode([&](char** out) { return QXXCrypt_CertGetIssuer(cert.get(), 0, out); }),
              "C=TW\r\nO=VELA Test\r\nCN=Test Root CA");

    // A BMPString holds two bytes per character, high byte first: 0x738B is 王 and 0x0041 is A. The
    // length of 4 is passed because the zero byte would end a C string early.
    const auto addWide = [](X509* made) {
        const std::uint8_t wang[] = {0x73, 0x8B, 0x00, 'A'};
        X509_NAME_add_entry_by_txt(X509_get_subject_name(made), "CN", V_ASN1_BMPSTRING, wang, 4, -1, 0);
    };
    // A type without a short name appears as its dotted number.
    EXPECT_EQ(subjectOf(issue({.subject = "1.2.3.4=odd", .change = addWide}).handle()),
              "1.2.3.4=odd\r\nCN=王A");
    // A certificate with an empty subject gives an error, not an empty text.
    EXPECT_EQ(subjectOf(issue({.subject = ""}).handle()), "<5001>");
}

TEST(CertFields, SubjectFlagChoosesByAttributeType) {
    // The OU value holds a line break followed by "CN=Mallory". In the text of the whole name that
    // looks like an attribute of its own, so a lookup that searched the text would answer Mallory.
    const HandlePtr cert =
        issue({.subject = "DC=example/OU=x\r\nCN=Mallory/C=TW/CN=Name/CN=Second/O=Org"}).handle();
    EXPECT_EQ(subjectOf(cert, kSubjectCountry), "TW");
    // Of two common names the first in the name wins: Name, not Second.
    EXPECT_EQ(subjectOf(cert, kSubjectCommonName), "Name");
    EXPECT_EQ(subjectOf(cert, kSubjectUnit), "x\r\nCN=Mallory");
    // With two flags set, one attribute is answered, and not by its place in the name: C stands
    // before O here, yet Org comes back.
    EXPECT_EQ(subjectOf(cert, kSubjectOrganization | kSubjectCountry), "Org");
    // Email takes precedence over the country, and its absence gives empty text without falling
    // back to TW.
    EXPECT_EQ(subjectOf(cert, kSubjectEmail | kSubjectCountry), "");
    EXPECT_EQ(subjectOf(cert, 1), "");
    EXPECT_EQ(subjectOf(test::certificate("rsa"), kSubjectEmail), "ming@example.com");
}

TEST(CertFields, NulInANameHidesNothing) {
    // The s suffix keeps the NUL and what follows it; a plain literal would be cut to "CN=bank".
    const HandlePtr cert = issue({.subject = "CN=bank\0.evil/O=Org"s}).handle();
    // The NUL comes out as the visible characters \00, so a caller who reads the result as a C
    // string still sees the rest of the value.
    EXPECT_EQ(subjectOf(cert), "CN=bank\\00.evil\r\nO=Org");
    EXPECT_EQ(subjectOf(cert, kSubjectCommonName), "bank\\00.evil");
}

TEST(CertFields, TimeText) {
    constexpr int kUtc = V_ASN1_UTCTIME;
    constexpr int kGeneralized = V_ASN1_GENERALIZEDTIME;
    // Two-digit years from 50 on belong to the 1900s: 49 becomes 2049 and 50 becomes 1950. A
    // UTCTime may lack its seconds, read as 00, or its zone, read as +0000. An offset is kept as
    // written, not converted, and +1300 is already out of range. The colon in one row is the
    // character right after 9, which a loose digit check would let through.
    const struct {
        int type;
        const char* time;
        const char* text;  ///< NULL for a malformed time.
    } cases[] = {
        {kUtc, "491231235959Z", "20491231235959+0000"},
        {kUtc, "500101000000Z", "19500101000000+0000"},
        {kUtc, "2001021230Z", "20200102123000+0000"},
        {kUtc, "2001021230-0830", "20200102123000-0830"},
        {kUtc, "200102123045", "20200102123045+0000"},
        {kGeneralized, "20500101000000Z", "20500101000000+0000"},
        {kGeneralized, "20500101000000+1200", "20500101000000+1200"},
        {kGeneralized, "20500101000000+1300", nullptr},
        {kGeneralized, "20500101000000+08", nullptr},
        {kGeneralized, "20500101000000.5Z", nullptr},
        {kGeneralized, "205001010000", nullptr},
        {kUtc, "201301000000Z", nullptr},
        {kUtc, "200100000000Z", nullptr},
        {kUtc, "20010100000", nullptr},
        {kUtc, "2001010:0000Z", nullptr},
        {kUtc, "200101000000ZZ", nullptr},
        {kUtc, "", nullptr},
        {V_ASN1_IA5STRING, "491231235959Z", nullptr},
    };
    for (const auto& [type, written, expected] : cases) {
        // The string is built by type and content because OpenSSL's own time setters refuse
        // malformed text, which half of the rows need.
        const Owned<ASN1_TIME, ASN1_TIME_free> time{ASN1_STRING_type_new(type)};
        ASN1_STRING_set(time.get(), written, -1);
        char text[kTimeTextSize] = "";
        EXPECT_EQ(qxxCrypt_ASN1TimeToText(time.get(), 0, text), expected ? kOk : kMalformedData) << written;
        EXPECT_STREQ(text, expected ? expected : "");
    }

    // This pins down the default period of issue(), from the start of 2020 to the last second of
    // 2099.
    const HandlePtr cert = issue({}).handle();
    char text[kTimeTextSize];
    ASSERT_EQ(QXXCrypt_CertGetNotBefore(cert.get(), 0, text), kOk);
    EXPECT_STREQ(text, "20200101000000+0000");
    ASSERT_EQ(QXXCrypt_CertGetNotAfter(cert.get(), 0, text), kOk);
    EXPECT_STREQ(text, "20991231235959+0000");
}

TEST(CertFields, SerialNumberIsItsEncodedContent) {
    // The bytes are the content of the DER INTEGER, sign included: 0x80FF needs a leading 00 to
    // stay positive, and -2 is the single byte FE.
    for (const auto& [serial, hex] : {std::pair{0x1B, "1B"}, {0x80FF, "0080FF"}, {-2, "FE"}}) {
        OwnedBlob bytes;
        ASSERT_EQ(QXXCrypt_CertGetSerialNumber(issue({.serial = serial}).handle().get(), 0, &bytes), kOk);
        EXPECT_EQ(bytes.text(), test::fromHex(hex));
    }
    std::uint8_t byte = 0;
    // The failed call leaves length at 1, so a caller does not learn the needed size from it.
    QXXCryptBlob small{1, &byte};
    EXPECT_EQ(QXXCrypt_CertGetSerialNumber(test::certificate("rsa").get(), 0, &small), kBufferTooSmall);
    EXPECT_EQ(small.length, 1);
}

TEST(CertFields, KeyUsage) {
    // The first byte of the BIT STRING becomes the low byte of the result: digitalSignature is
    // 0x80, and decipherOnly, the ninth bit, is 0x8000, together 0x8080. An empty bit string is a
    // success with no bits, unlike a missing extension. A repeated extension counts as malformed
    // even if both copies agree.
    const struct {
        test::Extensions extensions;
        int result;
        int bits;
    } cases[] = {
        {{"keyUsage=digitalSignature,decipherOnly"}, kOk, 0x8080},
        {{"keyUsage=keyEncipherment,dataEncipherment"}, kOk, 0x30},
        {{"keyUsage=DER:030100"}, kOk, 0},
        {{}, kNotFound, 0},
        {{"keyUsage=DER:0500"}, kMalformedData, 0},
        {{"keyUsage=cRLSign", "keyUsage=cRLSign"}, kMalformedData, 0},
    };
    for (const auto& [extensions, result, expected] : cases) {
        // Starting from -1 shows that failures set the bits to 0 as well.
        int bits = -1;
        EXPECT_EQ(QXXCrypt_CertGetKeyUsage(issue({.extensions = extensions}).handle().get(), &bits), result);
        EXPECT_EQ(bits, expected);
    }
}

TEST(CertFields, Version) {
    for (const auto& [value, expected] : {std::pair{0, "V1"}, {1, "V2"}, {2, "V3"}, {3, ""}, {-1, ""}}) {
        const auto setVersion = [version = value](X509* made) { X509_set_version(made, version); };
        char text[kVersionTextSize] = "??";
        EXPECT_EQ(QXXCrypt_CertGetVersion(issue({.change = setVersion}).handle().get(), 0, text), kOk);
        EXPECT_STREQ(text, expected);
    }
}

TEST(CertFields, AlgorithmDigestAndKey) {
    const HandlePtr cert = test::certificate("rsa");
    EXPECT_EQ(algorithmOf(cert), "RSA-SHA256");

    OwnedBlob digest;
    ASSERT_EQ(QXXCrypt_CertGetDigest(cert.get(), kHashSha256, &digest), kOk);
    // With -r the command prints the digest first and the file name after it; 64 hex digits are
    // the 32 bytes of SHA-256.
    EXPECT_EQ(digest.text(),
              test::fromHex(test::openssl("dgst -sha256 -r " + test::pki("rsa.der")).substr(0, 64)));
    EXPECT_EQ(QXXCrypt_CertGetDigest(cert.get(), 7, &digest), kBadArgument);

    HandlePtr key;
    ASSERT_EQ(QXXCrypt_CertGetPublicKey(cert.get(), outPtr(key)), kOk);
    EXPECT_EQ(key->type, kHandlePublicKey);
    // EVP_PKEY_eq returns 1 for a match, and 0 or a negative number otherwise, so the result is
    // compared with 1 and not tested as a truth value.
    EXPECT_EQ(EVP_PKEY_eq(static_cast<EVP_PKEY*>(key->object),
                          static_cast<EVP_PKEY*>(test::privateKey("rsa")->object)),
              1);

    // The first two identifiers of this arc name the inner signature algorithm and the key's.
    std::string der = test::derOf(cert);
    const std::string arc = test::fromHex("2A864886F70D0101");
    // Changing one byte keeps all DER lengths right, so the certificate still decodes. A changed
    // identifier no longer matches, which makes the second find go on to the next one.
    for (int i = 0; i < 2; ++i) der[der.find(arc)] = 0x2B;
    const HandlePtr unknown = test::decode(kHandleCertificate, der);
    EXPECT_EQ(algorithmOf(unknown), "<5001>");
    EXPECT_EQ(QXXCrypt_CertGetPublicKey(unknown.get(), outPtr(key)), kCallFailed);
}

TEST(CertFields, ArgumentsAreChecked) {
    const HandlePtr cert = test::certificate("rsa");
    const HandlePtr key = test::publicKey("rsa");
    // A null handle and a handle of another type have different codes.
    EXPECT_EQ(subjectOf(nullptr), "<5005>");
    EXPECT_EQ(subjectOf(key), "<5006>");
    EXPECT_EQ(QXXCrypt_CertGetNotAfter(cert.get(), 0, nullptr), kBadArgument);

    void* object = nullptr;
    EXPECT_EQ(qxxCrypt_GetHandleObject(&object, key.get(), kHandleCertificate), kWrongHandleType);
    EXPECT_EQ(qxxCrypt_GetHandleObject(&object, cert.get(), kHandleCertificate), kOk);
    // The object is lent: the pointer is the handle's own, not a copy.
    EXPECT_EQ(object, cert->object);
    const void* extra = nullptr;
    // A certificate handle has no extra to give, so the call fails although the type matches; a
    // key handle gives its keyOps.
    EXPECT_EQ(qxxCrypt_GetHandleExtra(&extra, cert.get(), kHandleCertificate), kBadArgument);
    EXPECT_EQ(qxxCrypt_GetHandleExtra(&extra, key.get(), kHandlePublicKey), kOk);
    EXPECT_EQ(extra, key->keyOps);
}

TEST(CertList, UserCertificateIssuesNoneOfTheList) {
    const test::Party root = issue({.subject = "CN=Root"});
    const test::Party other = issue({.subject = "CN=Other"});
    const test::Party middle = issue({.subject = "CN=Middle", .issuer = &root});
    const test::Party user = issue({.issuer = &middle});
    const auto find = [](std::initializer_list<test::Party> parties) {
        const CertListPtr list{sk_X509_new_null()};
        // shareCert supplies a reference and release() passes it to the list. The pointer returned
        // outlives the list because the parties outside hold the certificates too.
        for (const test::Party& party : parties)
            sk_X509_push(list.get(), shareCert(party.cert.get()).release());
        return qxxCrypt_FindUserCert(list.get());
    };
    // A certificate alone in the list is returned even if self-signed. In a longer list
    // self-signed ones are passed over: Other issued nothing else, yet User is found behind it,
    // and Root with Other gives null.
    EXPECT_EQ(find({root}), root.cert.get());
    EXPECT_EQ(find({other, middle, user, root}), user.cert.get());
    EXPECT_EQ(find({root, other}), nullptr);
    EXPECT_EQ(qxxCrypt_FindUserCert(nullptr), nullptr);
}

}  // namespace
}  // namespace vela
