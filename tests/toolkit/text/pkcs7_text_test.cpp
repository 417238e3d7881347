#include "toolkit/text/pkcs7_text.h"

#include <gtest/gtest.h>
#include <openssl/x509v3.h>

#include "rig/files.h"
#include "support/base64.h"
#include "toolkit/containers/messages.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/pem.h"
#include "toolkit/keys/cipher_key.h"

namespace vela::test {
namespace {

std::string pem(const std::string& name) {
    return rig::readFile(pki(name + ".pem"));
}

std::string base64(const std::string& der) {
    return base64Encode(bytesOf(der), Base64Layout::kLines);
}

int encrypt(const std::string& certs, int requiredUsage, Block<char>& text) {
    return QXXCrypt_EncryptByCerts(certs.c_str(), kContent.data(), lengthOf(kContent), kCipherAes256,
                                   requiredUsage, 0, outPtr(text));
}

std::string opened(const Block<char>& text, const char* recipient) {
    OwnedBlob der;
    require(decodePem(text.get(), "", der));
    return opensslDecrypt(der.text(), recipient);
}

TEST(EncryptByCerts, EncryptsToEveryCertificateOfTheText) {
    Block<char> text;
    ASSERT_EQ(encrypt(pem("rsa-enc") + "\r\n " + pem("ec256") + "\t\n", 0, text), kOk);
    EXPECT_EQ(textOf(text.get()).find('\n'), 64U);
    EXPECT_EQ(opened(text, "rsa-enc"), kContent);
    EXPECT_EQ(opened(text, "ec256"), kContent);

    ASSERT_EQ(encrypt(base64(certificatesNamed({"leaf"})), KU_KEY_ENCIPHERMENT, text), kOk);
    EXPECT_EQ(opened(text, "leaf"), kContent);
}

TEST(EncryptByCerts, RefusesATextWithAnythingElse) {
    const std::string notACertificate = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    const std::pair<std::string, int> cases[] = {
        {"", kNotCertificate},
        {pem("rsa-enc") + "more", kNotCertificate},
        {pem("rsa-enc") + notACertificate, kNotCertificate},
        {pem("rsa-enc") + pem("leaf").substr(0, 200), kNotCertificate},
        {"no base64!", kBadBase64},
    };
    for (const auto& [certs, result] : cases) {
        Block<char> text;
        EXPECT_EQ(encrypt(certs, 0, text), result) << certs;
        EXPECT_FALSE(text);
    }
}

TEST(EncryptByCerts, RequiresTheKeyUsageOfCertificatesThatStateOne) {
    const int usage = KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT;
    const std::string unstated = openssl("x509 -new -subj /CN=any -key " + pki("rsa.key"));
    Block<char> text;
    EXPECT_EQ(encrypt(pem("rsa-enc") + unstated, usage, text), kOk);
    EXPECT_EQ(encrypt(pem("rsa-enc") + pem("leaf"), usage, text), kKeyUsageNotAllowed);
}

TEST(Pkcs7Text, NamesTheSignersHash) {
    const std::string text = base64(opensslSign("ec256", "-md sha384"));
    Block<char> name;
    ASSERT_EQ(QXXCrypt_PKCS7TextGetSignatureAlgorithm(text.c_str(), 0, 0, outPtr(name)), kOk);
    EXPECT_STREQ(name.get(), "SHA384");
    EXPECT_EQ(QXXCrypt_PKCS7TextGetSignatureAlgorithm(text.c_str(), 0, 1, outPtr(name)), kIndexOutOfRange);
    EXPECT_EQ(QXXCrypt_PKCS7TextGetSignatureAlgorithm("AAAA", 0, 0, outPtr(name)), kNotPkcs7);
    EXPECT_EQ(QXXCrypt_PKCS7TextGetSignatureAlgorithm(nullptr, 0, 0, outPtr(name)), kBadArgument);
}

}  // namespace
}  // namespace vela::test
