/*
 * Takes signed messages apart with the exported reader functions and compares the parts with the
 * fixtures or with the message's own DER. The parts must remain usable after the message is freed,
 * and content obeys the rule for blobs, by which a short buffer yields the needed length. The
 * other tests pin down the result codes for a missing signer, another message type and a missing
 * body, since these differ from one function to the next.
 */
#include "toolkit/containers/pkcs7_readers.h"

#include <gtest/gtest.h>

#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/oid.h"
#include "toolkit/keys/sign_flags.h"

namespace vela::test {
namespace {

TEST(Pkcs7Readers, GiveThePartsOfOpensslsMessageWhichOutliveIt) {
    const std::string der =
        opensslSign("leaf", "-nodetach -noattr -md sha384 -certfile " + pki("sub-ca.pem"));
    HandlePtr message = decode(kHandlePkcs7, der);
    int count = 0;
    OwnedBlob content, value;
    HandlePtr info, signer, user, chain;
    require(QXXCrypt_PKCS7GetSignerInfoCount(message.get(), &count));
    require(QXXCrypt_PKCS7GetContent(message.get(), &content));
    require(QXXCrypt_PKCS7GetEncryptedDigest(message.get(), 0, &value));
    require(QXXCrypt_PKCS7GetSignerInfo(message.get(), 0, outPtr(info)));
    require(QXXCrypt_PKCS7GetSignerCertificate(message.get(), 0, outPtr(signer)));
    require(QXXCrypt_PKCS7GetUserCertificate(message.get(), outPtr(user)));
    require(QXXCrypt_PKCS7GetCertChain(message.get(), outPtr(chain)));
    const std::string certificates = certificatesIn(message);
    // From here on the parts have to live on copies or references of their own.
    message.reset();

    EXPECT_EQ(count, 1);
    EXPECT_EQ(content.text(), kContent);
    // The signer info ends the message, and without unsigned attributes the signature ends the
    // signer info. The leaf's RSA signature takes 256 bytes, or 2048 bits.
    EXPECT_EQ(value.text(), der.substr(der.size() - 256));
    EXPECT_TRUE(der.ends_with(derOf(info)));
    EXPECT_EQ(derOf(signer), certificatesNamed({"leaf"}));
    EXPECT_EQ(derOf(user), certificatesNamed({"leaf"}));
    // The chain is itself a PKCS#7 message, so it is encoded and decoded again before its
    // certificates are compared.
    EXPECT_EQ(certificatesIn(decode(kHandlePkcs7, derOf(chain))), certificates);
}

TEST(Pkcs7Readers, FollowTheBlobRule) {
    std::uint8_t buffer[4];
    QXXCryptBlob out{sizeof buffer, buffer};
    // The buffer has room for 4 bytes and the content has 33, so the call fails but sets the
    // length to 33.
    EXPECT_EQ(QXXCrypt_PKCS7GetContent(sign("rsa", 0, 0).get(), &out), kBufferTooSmall);
    EXPECT_EQ(out.length, lengthOf(kContent));
    // A detached signature carries no content, which counts as success with length 0.
    EXPECT_EQ(QXXCrypt_PKCS7GetContent(sign("rsa", kSignDetached, 0).get(), &out), kOk);
    EXPECT_EQ(out.length, 0);
}

TEST(Pkcs7Readers, RefuseAMissingSigner) {
    const HandlePtr message = sign("rsa", 0, 0);
    HandlePtr handle;
    OwnedBlob value;
    Block<char> name;
    // These lie on either side of 0, the only valid index.
    for (const int index : {-1, 1}) {
        EXPECT_EQ(QXXCrypt_PKCS7GetSignerInfo(message.get(), index, outPtr(handle)), kNoSignerInfo);
        EXPECT_EQ(QXXCrypt_PKCS7GetEncryptedDigest(message.get(), index, &value), kNoSignerInfo);
        EXPECT_EQ(QXXCrypt_PKCS7GetSignerCertificate(message.get(), index, outPtr(handle)), kNotPkcs7);
        EXPECT_EQ(QXXCrypt_SignatureGetAlgorithm(message.get(), 0, index, outPtr(name)), kIndexOutOfRange);
    }
    X509_ALGOR_set0(firstSigner(message)->digest_alg, oidFromText("1.2.3.4").release(), V_ASN1_NULL, nullptr);
    EXPECT_EQ(QXXCrypt_SignatureGetAlgorithm(message.get(), 0, 0, outPtr(name)), kCallFailed);
}

TEST(Pkcs7Readers, RefuseOtherTypesAndMessagesWithoutABody) {
    // The two hex messages are a bare type without a body: 1.2.840.113549.1.7.2 is signed data,
    // and the same ending in 4 is signed and enveloped data.
    const std::pair<std::string, int> cases[] = {{opensslEncrypt("rsa-enc"), kNotSignedData},
                                                 {fromHex("300B06092A864886F70D010702"), kCallFailed},
                                                 {fromHex("300B06092A864886F70D010704"), kNotSignedData}};
    for (const auto& [der, algorithmResult] : cases) {
        const HandlePtr message = decode(kHandlePkcs7, der);
        int count = 0;
        HandlePtr handle;
        OwnedBlob content;
        Block<char> name;
        // Adding answers kOk even for these messages, yet the getters below still find no
        // certificate. The type of the second handle is checked all the same.
        EXPECT_EQ(QXXCrypt_PKCS7AddSignerCertificate(message.get(), certificate("rsa").get()), kOk);
        EXPECT_EQ(QXXCrypt_PKCS7AddSignerCertificate(message.get(), message.get()), kWrongHandleType);
        EXPECT_EQ(QXXCrypt_PKCS7GetSignerInfoCount(message.get(), &count), kOk);
        // The call succeeds with -1 when there is no list of signers, so a caller cannot take kOk
        // to mean a usable count.
        EXPECT_EQ(count, -1);
        EXPECT_EQ(QXXCrypt_PKCS7GetSignerInfo(message.get(), 0, outPtr(handle)), kNoSignerInfo);
        EXPECT_EQ(QXXCrypt_PKCS7GetSignerCertificate(message.get(), 0, outPtr(handle)), kNotPkcs7);
        EXPECT_EQ(QXXCrypt_PKCS7GetUserCertificate(message.get(), outPtr(handle)), kNotPkcs7);
        EXPECT_EQ(QXXCrypt_PKCS7GetCertChain(message.get(), outPtr(handle)), kNotPkcs7);
        EXPECT_EQ(QXXCrypt_PKCS7GetContent(message.get(), &content), kNotPkcs7);
        EXPECT_EQ(QXXCrypt_SignatureGetAlgorithm(message.get(), 0, 0, outPtr(name)), algorithmResult);
    }
}

}  // namespace
}  // namespace vela::test
