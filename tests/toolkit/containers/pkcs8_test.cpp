#include <gmock/gmock.h>

#include "toolkit/containers/pkcs8_conversion.h"
#include "toolkit/helpers.h"

namespace vela {
namespace {

using namespace test;
using testing::HasSubstr;

const std::string kPkcs8Command = "pkcs8 -provider default -provider legacy ";

std::string opensslEncrypts(const std::string& options) {
    return openssl(kPkcs8Command + "-topk8 -outform DER -passout pass:secret -in " + pki("ec256.key ") +
                   options);
}

std::string encrypt(const HandlePtr& key, const char* salt, int saltLength) {
    HandlePtr info;
    HandlePtr encrypted;
    EXPECT_EQ(QXXCrypt_PrivateKeyToPKCS8Info(key.get(), 0, outPtr(info)), kOk);
    EXPECT_EQ(QXXCrypt_PKCS8Encrypt(info.get(), "secret", salt, saltLength, 1000, 0, outPtr(encrypted)), kOk);
    return derOf(encrypted);
}

TEST(Pkcs8, OpensslOpensWhatWeEncrypt) {
    for (const std::string name : {"rsa", "ec256"}) {
        const std::string der = encrypt(privateKey(name), "saltsalt", 8);
        EXPECT_EQ(throughOpenssl(kPkcs8Command + "-inform DER -passin pass:secret", der),
                  openssl("pkey -in " + pki(name + ".key")));
        // pbeWithSHA1AndDES-CBC, the salt, and 1000 iterations.
        EXPECT_THAT(toHex(der), HasSubstr("06092A864886F70D01050A300E0408" + toHex("saltsalt") + "020203E8"));
    }
}

TEST(Pkcs8, DrawsASaltWhenGivenNone) {
    const HandlePtr key = privateKey("ec256");
    EXPECT_NE(encrypt(key, nullptr, 8), encrypt(key, nullptr, 8));
    EXPECT_NE(encrypt(key, "", 0), encrypt(key, "", 0));
}

TEST(Pkcs8, OpensWhatOpensslEncrypts) {
    for (const char* scheme : {"-v2 aes-256-cbc", "-v1 PBE-SHA1-DES", "-v1 PBE-SHA1-3DES"}) {
        const HandlePtr encrypted = decode(kHandleEncryptedPkcs8, opensslEncrypts(scheme));
        HandlePtr info;
        HandlePtr key;
        ASSERT_EQ(QXXCrypt_PKCS8Decrypt(encrypted.get(), "secret", 0, outPtr(info)), kOk) << scheme;
        ASSERT_EQ(QXXCrypt_PKCS8InfoToPrivateKey(info.get(), 0, outPtr(key)), kOk);
        EXPECT_EQ(derOf(key), derOf(privateKey("ec256")));
    }
}

TEST(Pkcs8, TellsEveryWrongPasswordFromAnUnknownScheme) {
    // A stream cipher has no padding, so its garbage always gets as far as the decoder.
    HandlePtr info;
    for (const char* scheme : {"-v1 PBE-SHA1-DES", "-v1 PBE-SHA1-RC4-128"}) {
        const HandlePtr encrypted = decode(kHandleEncryptedPkcs8, opensslEncrypts(scheme));
        EXPECT_EQ(QXXCrypt_PKCS8Decrypt(encrypted.get(), "wrong", 0, outPtr(info)), kDecryptionFailed)
            << scheme;
    }
    const HandlePtr unknown = decode(kHandleEncryptedPkcs8, fromHex("3009300406022A03040100"));
    EXPECT_EQ(QXXCrypt_PKCS8Decrypt(unknown.get(), "secret", 0, outPtr(info)), kCallFailed);
    EXPECT_EQ(QXXCrypt_PKCS8Decrypt(unknown.get(), nullptr, 0, outPtr(info)), kBadArgument);
}

TEST(Pkcs8, RefusesWhatHoldsNoPrivateKey) {
    HandlePtr out;
    const HandlePtr unknown = decode(kHandlePkcs8, fromHex("300C020100300406022A03040100"));
    EXPECT_EQ(QXXCrypt_PKCS8InfoToPrivateKey(unknown.get(), 0, outPtr(out)), kCallFailed);
    EXPECT_EQ(QXXCrypt_PKCS8Decrypt(unknown.get(), "secret", 0, outPtr(out)), kWrongHandleType);
}

}  // namespace
}  // namespace vela
