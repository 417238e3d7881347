/*
 * Reads single facts out of a certificate passed as text: its signature algorithm, its extensions
 * and the national attributes. The readers share one signature, so one helper turns an answer into
 * a string, either the text or the result code in angle brackets. Fixture certificates cover most
 * cases, while the certificate types are tested on certificates issued on the spot, one for each
 * identifier.
 */
#include "toolkit/text/certificate_text.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "toolkit/helpers.h"
#include "toolkit/text/national_attributes.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/extension_text.h"

namespace vela {
namespace {

// Argument is the extension kind for the reader that needs one and 0 for the others. A failure
// comes back as text such as "<5050>", so one comparison covers both outcomes.
std::string read(int (*reader)(const char*, int, char**), const std::string& text, int argument = 0) {
    return test::textOrCode([&](char** out) { return reader(text.c_str(), argument, out); });
}

std::string pemOf(const std::string& name) {
    return rig::readFile(test::pki(name + ".pem"));
}

TEST(CertificateText, ReadersTakePemOrBareBase64) {
    for (const std::string& text : {pemOf("rsa"), test::openssl("base64 -in " + test::pki("rsa.der"))}) {
        EXPECT_EQ(read(QXXCrypt_CertTextGetSignatureAlgorithm, text), "RSA-SHA256");
        // The usage bits are written as a decimal number: 128 is 0x80, the bit for digital
        // signatures.
        EXPECT_EQ(read(QXXCrypt_CertTextGetExtension, text, kKindKeyUsage), "128");
        EXPECT_EQ(read(QXXCrypt_CertTextGetExtension, text, kKindPolicy), "<5050>");
    }
    // "QUJD" is good base64 for the bytes "ABC", which are no certificate, while "?" is not base64
    // at all. The two failures have different codes.
    EXPECT_EQ(read(QXXCrypt_CertTextGetExtension, "QUJD", kKindKeyUsage), "<5040>");
    EXPECT_EQ(read(QXXCrypt_CertTextGetExtension, "?", kKindKeyUsage), "<5008>");
    char* out = nullptr;
    EXPECT_EQ(QXXCrypt_CertTextGetExtension(nullptr, kKindKeyUsage, &out), kBadArgument);
}

TEST(NationalAttributes, Strings) {
    const std::string citizen = pemOf("rsa");
    EXPECT_EQ(read(velaCertGetTailOfCitizenID, citizen), "6789");
    EXPECT_EQ(read(velaCertGetOrganizationID, citizen), "12345675");
    EXPECT_EQ(read(velaCertGetCardHolderRank, citizen), "secondary");
    EXPECT_EQ(read(velaCertGetCertTypeOID, citizen), "2.16.886.1.100.3.1.1");
    EXPECT_EQ(read(velaCertGetEntityOID, citizen), "2.16.886.101.20003.20001");
    EXPECT_EQ(read(velaCertGetTailOfCitizenID, pemOf("leaf")), "<5050>");
    EXPECT_EQ(read(velaCertGetTailOfCitizenID, "QUJD"), "<5040>");
}

TEST(NationalAttributes, CertificateType) {
    // The arcs are appended to 2.16.886.1.100.3 and must match as a whole: 1.1 gives 101, but the
    // longer 1.1.1 gives 70, as does 2.1.
    const std::pair<std::string, int> cases[] = {
        {"1.1", 101}, {"2.2.1.1", 105}, {"2.11", 104}, {"2.2.3", 118}, {"1.1.1", 70}, {"2.1", 70},
    };
    for (const auto& [arcs, expected] : cases) {
        // Issues a certificate whose subject directory attributes hold a single attribute. SEQWRAP
        // supplies the outer sequence and SETWRAP the set that an attribute's value has to be in.
        const test::Party party = test::issue({
            .extensions = {"2.5.29.9=ASN1:SEQWRAP,SEQUENCE:attribute"},
            .sections =
                "[attribute]\ntype=OID:2.16.886.1.100.2.1\nvalue=SETWRAP,OID:2.16.886.1.100.3." + arcs,
        });
        int type = 0;
        EXPECT_EQ(velaCertGetCertType(party.pem().c_str(), 0, &type), kOk);
        EXPECT_EQ(type, expected) << arcs;
    }
    int type = 0;
    EXPECT_EQ(velaCertGetCertType(pemOf("leaf").c_str(), 0, &type), kNotFound);
    // A certificate without the attribute still has the output written, to -1, so the initial 0
    // does not survive.
    EXPECT_EQ(type, -1);
}

}  // namespace
}  // namespace vela
