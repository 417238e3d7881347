/*
 * Reads fields from test certificates through the page's methods and compares them with fixed
 * texts or with what OpenSSL says about the same files. Each field is asked for with the
 * certificate in PEM and as bare Base64, and input that is no certificate must give a code
 * instead. The last test turns from certificates to a signed message and asks for the digest its
 * signer used.
 */
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using Certificate = Methods;

/// A time of the signing certificate, from OpenSSL's "notAfter=2036-12-23 13:00:00Z".
std::string timeOf(const std::string& option) {
    std::string time = openssl("x509 -noout -dateopt iso_8601 -in " + pki("rsa.pem") + " " + option);
    // Keeping only the digits drops the label, the separators and the Z: "notAfter=2036-12-23
    // 13:00:00Z" becomes "20361223130000", and the offset is added as the methods write it.
    std::erase_if(time, [](char c) { return c < '0' || c > '9'; });
    return time + "+0000";
}

TEST_F(Certificate, EachReaderGivesItsFieldOrACode) {
    // For the subject, flags 0 give the whole name, one part to a line, while 0x30000 and 0x20000
    // pick a single part.
    const struct {
        const char* method;
        int flags;
        std::string text;
    } cases[] = {
        {"CAPICertGetSerialNumber", 0, "1003"},
        {"CAPICertGetIssuer", 0, "C=TW\r\nO=VELA Test\r\nCN=Test Root CA"},
        {"CAPICertGetSubject", 0, "C=TW\r\nO=VELA Test\r\nCN=王小明\r\nE=ming@example.com"},
        {"CAPICertGetSubject", 0x30000, "王小明"},
        {"CAPICertGetSubject", 0x20000, "ming@example.com"},
        {"CAPICertGetNotBefore", 0, timeOf("-startdate")},
        {"CAPICertGetNotAfter", 0, timeOf("-enddate")},
        {"CAPICertGetVersion", 0, "V3"},
        {"CAPICertGetPublicKey", 0, toBase64(openssl("pkey -pubout -outform DER -in " + pki("rsa.key")))},
        {"CryptCertGetSignatureAlgorithm", 0, "RSA-SHA256"},
        {"CryptCertGetExtension", 7, "128"},
        {"VELA_GetTailOfCitizenID", 0, "6789"},
        {"VELA_GetOrganizationID", 0, "12345675"},
        {"VELA_GetCardHolderRank", 0, "secondary"},
        {"VELA_GetCertTypeOID", 0, "2.16.886.1.100.3.1.1"},
        {"VELA_GetEntityOID", 0, "2.16.886.101.20003.20001"},
    };
    const std::string bare = toBase64(rig::readFile(pki("rsa.der")));
    for (const auto& [method, flags, text] : cases) {
        SCOPED_TRACE(method);
        for (const std::string& cert : {pem("rsa"), bare}) {
            // Wine quotes the values in a name, although it is asked not to.
            std::string field = page.text(method, cert, flags);
            std::erase(field, '"');
            EXPECT_EQ(field, text);
        }
        // QUJD is valid Base64 for "ABC", so 5040 is about the content and not the coding.
        EXPECT_EQ(page.code(method, "QUJD", flags), 5040);
    }
    // Flags that match no part of the name are refused instead of falling back to the whole name.
    EXPECT_EQ(page.code("CAPICertGetSubject", bare, 1), 5005);
}

TEST_F(Certificate, NamesDoNotPassThroughTheCodePage) {
    // Code page 1252 has no Chinese characters, so a name converted through it would come out
    // damaged.
    page.call("SetCodePage", 1252);
    EXPECT_EQ(page.text("CAPICertGetSubject", pem("rsa"), 0x10000), "王小明");
}

TEST_F(Certificate, NationalAttributes) {
    EXPECT_EQ(page.call("VELA_GetCertType", pem("rsa"), 0).number(), 101);
    // The root certificate lacks the attribute, which gives the same 5050 as an identifier not
    // found below. An empty identifier is a bad argument instead, 5005.
    EXPECT_EQ(page.code("VELA_GetCertType", pem("ca"), 0), 5050);

    const char method[] = "VELA_CertGetSubjectDirectoryAttrs";
    EXPECT_EQ(page.text(method, pem("rsa"), "2.16.886.1.100.2.51", 0), "6789");
    EXPECT_EQ(page.text(method, pem("rsa"), "2.16.886.1.100.2.1", 0), "2.16.886.1.100.3.1.1");
    EXPECT_EQ(page.code(method, pem("rsa"), "1.2.3", 0), 5050);
    EXPECT_EQ(page.code(method, pem("rsa"), "", 0), 5005);
}

TEST_F(Certificate, TheDigestOfASigner) {
    // SHA-384 is named so that the answer can't be confused with the SHA-256 of the signer's
    // certificate. The certificate file given as input is just some content to sign.
    const std::string signature =
        toBase64(openssl("cms -sign -md sha384 -outform DER -in " + pki("ca.pem") + " -signer " +
                         pki("rsa.pem") + " -inkey " + pki("rsa.key")));
    EXPECT_EQ(page.text("CryptSignatureGetAlgorithm", signature, 0, 0), "SHA384");
    // There is one signer, so asking with 1 has to fail; the test leaves open with which code.
    EXPECT_NE(page.code("CryptSignatureGetAlgorithm", signature, 0, 1), 0);
}

}  // namespace
}  // namespace vela::test
