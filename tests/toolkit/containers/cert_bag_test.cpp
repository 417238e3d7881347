/*
 * Builds certificate-only PKCS#7 messages through the library and compares them with what the
 * openssl tool makes from the same test certificates. It then takes the bags apart again, by index
 * and by the split into the user's certificate and the others. Comparing DER bytes checks content
 * and order at once.
 */
#include "toolkit/containers/cert_bag.h"

#include <gtest/gtest.h>

#include "toolkit/containers/messages.h"
#include "toolkit/core/memory.h"

namespace vela {
namespace {

using test::certificatesNamed;
using test::derOf;
using test::pki;
using test::require;

// The certificates go in one by one in the order of `names`, which the comparisons of bytes depend
// on.
HandlePtr bagOf(std::initializer_list<std::string_view> names) {
    HandlePtr bag;
    require(QXXCrypt_CreatePKCS7(outPtr(bag)));
    for (const std::string_view name : names)
        require(QXXCrypt_PKCS7AddCertificate(bag.get(), test::certificate(name).get()));
    return bag;
}

/// The DER of the user's certificate, and of the others.
std::pair<std::string, std::string> splitOf(const HandlePtr& bag) {
    HandlePtr user;
    Block<QXXCryptHandle*> others;
    // The -1 shows whether the call sets the count. The array must be null exactly when the count
    // is 0.
    int count = -1;
    require(QXXCrypt_PKCS7GetCertificates(bag.get(), outPtr(user), outPtr(others), &count));
    EXPECT_EQ(others == nullptr, count == 0);
    std::string rest;
    // The block releases just the array, so each handle in it gets an owner of its own here.
    for (int i = 0; i < count; ++i) rest += derOf(HandlePtr{others.get()[i]});
    return {user ? derOf(user) : "", rest};
}

TEST(CertBag, IsWhatOpensslMakes) {
    const HandlePtr bag = bagOf({"ca", "rsa"});
    const std::string certs = " -certfile " + pki("ca.pem") + " -certfile " + pki("rsa.pem");
    EXPECT_EQ(derOf(bag), test::throughOpenssl("crl2pkcs7 -nocrl -outform DER" + certs, ""));

    int count = -1;
    require(QXXCrypt_PKCS7GetCertificateCount(bag.get(), &count));
    EXPECT_EQ(count, 2);
    HandlePtr cert;
    require(QXXCrypt_PKCS7GetCertificate(bag.get(), 1, outPtr(cert)));
    EXPECT_EQ(derOf(cert), certificatesNamed({"rsa"}));
    // With two certificates the valid indexes are 0 and 1, so these lie just outside on either
    // side.
    for (const int index : {-1, 2})
        EXPECT_EQ(QXXCrypt_PKCS7GetCertificate(bag.get(), index, outPtr(cert)), 5005);
}

TEST(CertBag, SplitsOffTheUsersCertificate) {
    // The user's certificate is found in the middle, so its position does not decide, and the
    // others keep their order.
    EXPECT_EQ(splitOf(bagOf({"ca", "leaf", "sub-ca"})),
              std::pair(certificatesNamed({"leaf"}), certificatesNamed({"ca", "sub-ca"})));
    // A lone certificate counts as the user's, even that of a CA. Of two equal ones neither does,
    // and both come back among the others.
    EXPECT_EQ(splitOf(bagOf({"ca"})), std::pair(certificatesNamed({"ca"}), std::string{}));
    EXPECT_EQ(splitOf(bagOf({"ca", "ca"})), std::pair(std::string{}, certificatesNamed({"ca", "ca"})));
}

TEST(CertBag, EmptyOrOfAnotherType) {
    const HandlePtr empty = bagOf({});
    int count = -1;
    require(QXXCrypt_PKCS7GetCertificateCount(empty.get(), &count));
    EXPECT_EQ(count, 0);
    QXXCryptHandle* user = nullptr;
    QXXCryptHandle** others = nullptr;
    // An empty bag can be counted, but asking for its split is an error.
    EXPECT_EQ(QXXCrypt_PKCS7GetCertificates(empty.get(), &user, &others, &count), kBadArgument);

    // An envelope is PKCS#7 as well, but of a type that holds no such list of certificates.
    const HandlePtr envelope = test::decode(kHandlePkcs7, test::opensslEncrypt("rsa-enc"));
    EXPECT_EQ(QXXCrypt_PKCS7GetCertificateCount(envelope.get(), &count), kNotPkcs7);
    EXPECT_EQ(QXXCrypt_PKCS7AddCertificate(envelope.get(), test::certificate("ca").get()), kNotPkcs7);
}

}  // namespace
}  // namespace vela
