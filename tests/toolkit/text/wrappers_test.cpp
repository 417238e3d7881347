#include <gmock/gmock.h>
#include <openssl/x509v3.h>

#include "rig/files.h"
#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7_verification.h"
#include "toolkit/core/hash_id.h"
#include "toolkit/keys/cipher.h"
#include "toolkit/text/certificate_text.h"
#include "toolkit/text/object_codec.h"
#include "toolkit/text/ocsp_text.h"
#include "toolkit/text/password_cipher.h"
#include "toolkit/text/pkcs12_text.h"
#include "toolkit/text/pkcs7_text.h"
#include "toolkit/text/signature_text.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/responder.h"

namespace vela {
namespace {

using test::kContent;
using test::pki;
using test::require;
using test::textOrCode;
using test::throughOpenssl;
using test::toHex;

const int kLength = lengthOf(kContent);

std::string pem(const std::string& name) {
    return rig::readFile(pki(name + ".pem"));
}

/// The fixture's key under the password "secret".
std::string lockedKey(const std::string& name) {
    return test::openssl("pkey -aes128 -passout pass:secret -in " + pki(name + ".key"));
}

std::string base64(std::string_view bytes) {
    return throughOpenssl("base64", bytes);
}

std::string fromBase64(std::string_view text) {
    return throughOpenssl("base64 -d", text);
}

std::string certText(const std::string& name) {
    return base64(rig::readFile(pki(name + ".der")));
}

/// The bytes that `step` hands out, or its result code in angle brackets.
std::string bytesOrCode(const std::function<int(std::uint8_t**, int*)>& step) {
    OwnedBlob out;
    const int result = step(&out.data, &out.length);
    if (result == kOk) return std::string{out.text()};
    EXPECT_EQ(out.data, nullptr);
    return '<' + std::to_string(result) + '>';
}

TEST(TextWrappers, CertificateFields) {
    const test::Party ca = test::issue({.subject = "CN=CA"});
    const std::string cert = test::issue({.subject = "O=Org/CN=Name", .issuer = &ca, .serial = 0x80AB}).pem();
    const auto read = [&](auto reader, int flags) {
        return textOrCode([&](char** out) { return reader(cert.c_str(), flags, out); });
    };
    EXPECT_EQ(read(QXXCrypt_CertTextGetSubject, kSubjectCommonName), "Name");
    EXPECT_EQ(read(QXXCrypt_CertTextGetIssuer, 0), "CN=CA");
    EXPECT_EQ(read(QXXCrypt_CertTextGetSerialNumber, 0), "0080AB");
    EXPECT_EQ(read(QXXCrypt_CertTextGetDigest, kHashSha256),
              toHex(throughOpenssl("dgst -sha256 -binary", throughOpenssl("x509 -outform DER", cert))));
    EXPECT_EQ(read(QXXCrypt_CertTextGetDigest, 7), "<5005>");

    char text[kTimeTextSize];
    require(QXXCrypt_CertTextGetNotBefore(cert.c_str(), 0, text));
    EXPECT_STREQ(text, "20200101000000+0000");
    require(QXXCrypt_CertTextGetNotAfter(cert.c_str(), 0, text));
    EXPECT_STREQ(text, "20991231235959+0000");
    require(QXXCrypt_CertTextGetVersion(cert.c_str(), 0, text));
    EXPECT_STREQ(text, "V3");
    int size = 0;
    require(QXXCrypt_CertTextGetKeySize(certText("rsa").c_str(), 0, &size));
    EXPECT_EQ(size, 256);
    EXPECT_EQ(QXXCrypt_CertTextGetKeySize("AAAA", 0, &size), kNotCertificate);
    EXPECT_EQ(textOrCode([](char** out) { return QXXCrypt_HashToHex("abc", 3, kHashMd5, out); }),
              "900150983CD24FB0D6963F7D28E17F72");
}

TEST(TextWrappers, Signing) {
    const std::string key = lockedKey("rsa");
    const auto sign = [&](const char* password, int usage) {
        return textOrCode([&](char** out) {
            return QXXCrypt_SignByText(pem("rsa").c_str(), key.c_str(), password, nullptr, kContent.data(),
                                       kLength, 0, usage, kHashSha256, out);
        });
    };
    const std::string message = sign("secret", KU_DIGITAL_SIGNATURE);
    EXPECT_EQ(test::opensslVerify(fromBase64(message)), kContent);
    EXPECT_EQ(
        textOrCode([&](char** out) { return QXXCrypt_PKCS7TextGetUserCertificate(message.c_str(), out); }),
        certText("rsa"));
    EXPECT_EQ(sign("wrong", 0), "<5071>");
    EXPECT_EQ(sign("secret", KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION), "<5017>");
}

TEST(TextWrappers, VerifyingAndComposing) {
    const HandlePtr store = test::storeOf({"ca"});
    const std::string message = base64(test::opensslSign("rsa", ""));
    Block<char> signerInfo;
    Block<char> cert;
    const auto verify = [&](const char* data, int length, const char* pattern, int usage,
                            std::int64_t time = 0) {
        return QXXCrypt_VerifyByText(store.get(), message.c_str(), data, length, pattern,
                                     kSignDetached | kVerifyChain, usage, 0, time, outPtr(signerInfo),
                                     outPtr(cert));
    };
    EXPECT_EQ(verify(nullptr, 0, nullptr, 0), kBadArgument);
    EXPECT_EQ(verify("other", 5, nullptr, 0), kSignatureInvalid);
    EXPECT_EQ(verify(kContent.data(), kLength, "C=JP", 0), kCertNotTrusted);
    EXPECT_EQ(verify(kContent.data(), kLength, nullptr, 0, std::int64_t{1} << 33), kCertExpired);
    EXPECT_EQ(verify(kContent.data(), kLength, nullptr, KU_KEY_ENCIPHERMENT), kKeyUsageNotAllowed);
    EXPECT_FALSE(signerInfo || cert);
    ASSERT_EQ(verify(kContent.data(), kLength, "C=TW", KU_DIGITAL_SIGNATURE), kOk);
    EXPECT_EQ(cert.get(), certText("rsa"));

    const std::string composed = textOrCode(
        [&](char** out) { return QXXCrypt_ComposeSignatureByText(cert.get(), signerInfo.get(), 0, out); });
    EXPECT_EQ(test::opensslVerify(fromBase64(composed), kContent), kContent);
    HandlePtr signer;
    const auto composeAndVerify = [&](int length) {
        return QXXCrypt_ComposeAndVerifyByText(store.get(), cert.get(), signerInfo.get(), kContent.data(),
                                               length, nullptr, kVerifyChain, nullptr, outPtr(signer));
    };
    EXPECT_EQ(composeAndVerify(kLength - 1), kSignatureInvalid);
    ASSERT_EQ(composeAndVerify(kLength), kOk);
    EXPECT_EQ(test::derOf(signer), test::certificatesNamed({"rsa"}));
}

TEST(TextWrappers, Decrypting) {
    const std::string key = lockedKey("rsa-enc");
    const std::string envelope = base64(test::opensslEncrypt("rsa-enc"));
    const auto open = [&](const char* cert, int usage) {
        return bytesOrCode([&](std::uint8_t** out, int* length) {
            return QXXCrypt_DecryptByKeyText(cert, key.c_str(), "secret", envelope.c_str(), 0, usage, out,
                                             length);
        });
    };
    EXPECT_EQ(open(pem("rsa-enc").c_str(), KU_KEY_ENCIPHERMENT), kContent);
    EXPECT_EQ(open(nullptr, KU_DIGITAL_SIGNATURE), kContent);
    EXPECT_EQ(open(pem("rsa-enc").c_str(), KU_DIGITAL_SIGNATURE), "<5017>");
    EXPECT_EQ(open(pem("rsa").c_str(), 0), "<5060>");
}

TEST(TextWrappers, PasswordCipher) {
    const auto apply = [](auto direction, std::string_view data, const char* iv) {
        return bytesOrCode([&](std::uint8_t** out, int* length) {
            return direction("secret", data.data(), lengthOf(data), "saltsalt", 8, 3, iv, kCipherAes128, 0,
                             out, length);
        });
    };
    const std::string command = "enc -aes-128-cbc -k secret -pbkdf2 -iter 3 -md sha1 -S " + toHex("saltsalt");
    for (const char* iv : {"sixteen bytes IV", static_cast<const char*>(nullptr)}) {
        const std::string ciphertext = throughOpenssl(command + (iv ? " -iv " + toHex(iv) : ""), kContent);
        EXPECT_EQ(apply(QXXCrypt_PasswordEncrypt, kContent, iv), ciphertext);
        EXPECT_EQ(apply(QXXCrypt_PasswordDecrypt, ciphertext, iv), kContent);
        EXPECT_EQ(apply(QXXCrypt_PasswordDecrypt, ciphertext.substr(0, 32), iv), "<5064>");
    }
}

TEST(TextWrappers, Pkcs12) {
    const std::string p12 =
        throughOpenssl("pkcs12 -export -passout pass:secret -iter 1 -in " + pki("rsa.pem") + " -inkey " +
                           pki("rsa.key") + " -certfile " + pki("ca.pem"),
                       "");
    const auto call = [&](auto function, auto... arguments) {
        return function(p12.data(), lengthOf(p12), "secret", arguments...);
    };
    int count = 0;
    EXPECT_EQ(QXXCrypt_P12CountUserCertificates(p12.data(), lengthOf(p12), "wrong", &count), kWrongPassword);
    require(call(QXXCrypt_P12CountUserCertificates, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(call(QXXCrypt_P12ValidateCertificate, "E=ming@example.com"), kOk);
    EXPECT_EQ(call(QXXCrypt_P12ValidateCertificate, "CN=Test Root CA"), kCertNotTrusted);
    OwnedBlob text;
    require(call(QXXCrypt_P12GetUserCertificateText, &text));
    EXPECT_EQ(text.text(), certText("rsa"));

    Block<char> out;
    require(QXXCrypt_P12SignData(p12.data(), lengthOf(p12), "secret", kContent.data(), kLength, kSignDetached,
                                 0, kHashSha256, outPtr(out)));
    EXPECT_EQ(test::opensslVerify(fromBase64(out.get()), kContent), kContent);

    Block<char> cert;
    require(QXXCrypt_P12PureSign(p12.data(), lengthOf(p12), "secret", kContent.data(), kLength, 0, 0,
                                 kSignHashFirst | int{kHashSha256}, outPtr(out), outPtr(cert)));
    EXPECT_EQ(out.get(), base64(throughOpenssl("dgst -sha256 -sign " + pki("rsa.key"), kContent)));
    EXPECT_EQ(cert.get(), text.text());

    int length = 0;
    require(QXXCrypt_P12Repack(p12.data(), lengthOf(p12), "secret", outPtr(out), &length));
    EXPECT_THAT(throughOpenssl("pkcs12 -passin pass:secret -noenc", textOf(out.get(), length)),
                AllOf(testing::HasSubstr(rig::readFile(pki("rsa.key"))), testing::HasSubstr(pem("rsa")),
                      Not(testing::HasSubstr(pem("ca")))));
}

TEST(TextWrappers, Ocsp) {
    test::Responder responder;
    const std::string ca = responder.ca.pem();
    const std::string good = responder.enrol().pem();
    const auto ask = [&](const std::string& cert, const std::string& key, const std::string& issuer,
                         const std::string& store, const std::string& signer) {
        return QXXCrypt_OCSPVerifyCertByText(cert.c_str(), key.c_str(), "secret", issuer.c_str(),
                                             store.c_str(), signer.c_str(), responder.url().c_str());
    };
    EXPECT_EQ(ask(good, "", ca, "", ""), kOk);
    EXPECT_EQ(ask(responder.enrol("220101000000Z,superseded").pem(), "", "", ca, ca), 5024);
    EXPECT_EQ(ask(good, "", "", pem("ca"), ""), kIssuerNotFound);
    EXPECT_EQ(ask(good, "", ca, "", pem("ec256")), kSigningFailed);

    EXPECT_EQ(ask(pem("rsa"), lockedKey("rsa"), pem("ca"), "", ca), 5416);
    EXPECT_TRUE(rig::readFile(responder.folder / "request").ends_with(test::certificatesNamed({"rsa"})));
}

}  // namespace
}  // namespace vela
