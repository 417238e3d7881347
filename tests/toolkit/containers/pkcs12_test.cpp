/*
 * Checks the toolkit's PKCS#12 code against the openssl command in both directions: what openssl
 * exports must unpack to the fixtures' DER, and what is created here must open in openssl.
 * Malformed input is built from DER pieces and sealed with a valid MAC, so that unpacking gets
 * past the password and fails at the level under test. The list getters answer kP12NotUnpacked
 * until one unpack has succeeded, so the list helpers need an unpack first. The later tests turn a
 * password-encrypted key container into PKCS#12, or take one element out of it.
 */
#include <gmock/gmock.h>

#include <vector>

#include "rig/files.h"
#include "toolkit/containers/key_container.h"
#include "toolkit/containers/pkcs12_contents.h"
#include "toolkit/containers/pkcs12_creation.h"
#include "toolkit/core/memory.h"
#include "toolkit/der_builders.h"
#include "toolkit/helpers.h"

namespace vela {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// A PKCS#12 around these bytes, with a MAC under "secret".
HandlePtr sealed(const std::string& authenticatedSafe) {
    HandlePtr p12 = decode(kHandlePkcs12, pkcs12Around(authenticatedSafe));
    // The MAC covers the bytes as they stand, so even junk passes the password check. The -1 takes
    // the password's length from its terminator, the null salt has OpenSSL draw a random one, and
    // the null digest selects its default.
    EXPECT_TRUE(PKCS12_set_mac(static_cast<PKCS12*>(p12->object), "secret", -1, nullptr, 0, 1, nullptr));
    return p12;
}

// The bags come already encoded, one after another, so a test can damage a bag while the levels
// around it stay readable.
HandlePtr withBags(const std::string& bags) {
    return sealed(safeOf(bags));
}

// The options decide whether the key is clear (-nocrypt) or encrypted under a password. The space
// inside the file name keeps the path and the options apart on the command line.
std::string pkcs8(const std::string& options) {
    return openssl("pkcs8 -topk8 -outform DER -in " + pki("ec256.key ") + options);
}

// The sub-ca certificate goes in beside the leaf's, so that unpacking has to sort the two into the
// user list and the CA list.
HandlePtr exported(const std::string& options) {
    return decode(kHandlePkcs12, openssl("pkcs12 -export -inkey " + pki("leaf.key") + " -in " +
                                         pki("leaf.pem") + " -certfile " + pki("sub-ca.pem ") + options));
}

/// The DER of everything in one of the lists.
template <class Counter, class Getter>
std::vector<std::string> listed(const HandlePtr& p12, Counter counter, Getter getter) {
    // Starting at 0 keeps the loop empty if the counter fails without writing.
    int count = 0;
    EXPECT_EQ(counter(p12.get(), 0, &count), kOk);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        HandlePtr item;
        EXPECT_EQ(getter(p12.get(), i, 0, outPtr(item)), kOk);
        items.push_back(derOf(item));
    }
    return items;
}

std::vector<std::string> keys(const HandlePtr& p12) {
    return listed(p12, QXXCrypt_P12GetPrivateKeyCount, QXXCrypt_P12GetPrivateKey);
}

std::vector<std::string> userCerts(const HandlePtr& p12) {
    return listed(p12, QXXCrypt_P12GetUserCertificateCount, QXXCrypt_P12GetUserCertificate);
}

std::vector<std::string> caCerts(const HandlePtr& p12) {
    return listed(p12, QXXCrypt_P12GetCACertificateCount, QXXCrypt_P12GetCACertificate);
}

// With -noenc the keys are printed as clear PEM, so callers can look for the fixture files in the
// text.
std::string opensslOpens(std::string_view p12, const std::string& password = "secret") {
    return throughOpenssl("pkcs12 -noenc -passin pass:" + password, p12);
}

// The cases cover current, legacy and no encryption. The last one exports under an empty password
// and unpacks with a null one, so null has to work as empty.
TEST(Pkcs12, OpensWhatOpensslExports) {
    const struct {
        const char *options, *password;
    } cases[] = {
        {"-passout pass:secret", "secret"},
        {"-passout pass:secret -legacy", "secret"},
        {"-passout pass:secret -keypbe NONE -certpbe NONE", "secret"},
        {"-passout pass: -legacy", nullptr},
    };
    for (const auto& [options, password] : cases) {
        SCOPED_TRACE(options);
        const HandlePtr p12 = exported(options);
        ASSERT_EQ(QXXCrypt_P12Unpack(p12.get(), password, 0), kOk);
        EXPECT_THAT(keys(p12), ElementsAre(derOf(privateKey("leaf"))));
        EXPECT_THAT(userCerts(p12), ElementsAre(derOf(certificate("leaf"))));
        EXPECT_THAT(caCerts(p12), ElementsAre(derOf(certificate("sub-ca"))));
    }
}

TEST(Pkcs12, KeepsTheListsOfItsLastGoodUnpack) {
    const HandlePtr p12 = exported("-passout pass:secret");
    int count = 0;
    HandlePtr item;
    EXPECT_EQ(QXXCrypt_P12Unpack(p12.get(), "wrong", 0), kWrongPassword);
    // No unpack has succeeded yet, so there are no lists, not even empty ones.
    EXPECT_EQ(QXXCrypt_P12GetPrivateKeyCount(p12.get(), 0, &count), kP12NotUnpacked);
    EXPECT_EQ(QXXCrypt_P12GetCACertificate(p12.get(), 0, 0, outPtr(item)), kP12NotUnpacked);

    EXPECT_EQ(QXXCrypt_P12Unpack(p12.get(), "secret", 0), kOk);
    // A second unpack replaces the lists and the failed third one leaves them alone, so one key is
    // still listed afterwards, not two or none.
    EXPECT_EQ(QXXCrypt_P12Unpack(p12.get(), "secret", 0), kOk);
    EXPECT_EQ(QXXCrypt_P12Unpack(p12.get(), "", 0), kWrongPassword);
    EXPECT_EQ(keys(p12).size(), 1U);
    // With one certificate listed, index 1 is just past the end. A negative index gets another
    // code, which depends on whether a key or a certificate was wanted.
    EXPECT_EQ(QXXCrypt_P12GetUserCertificate(p12.get(), 1, 0, outPtr(item)), kIndexOutOfRange);
    EXPECT_EQ(QXXCrypt_P12GetUserCertificate(p12.get(), -1, 0, outPtr(item)), kP12NoSuchCertificate);
    EXPECT_EQ(QXXCrypt_P12GetPrivateKey(p12.get(), -1, 0, outPtr(item)), kP12NoSuchKey);
}

TEST(Pkcs12, FindsNestedBagsAndPassesOverUnknownOnes) {
    // 2A03 encodes the object identifier 1.2.3, since 0x2A is 42, or 1 * 40 + 2. As a type it
    // means nothing to the reader, which has to go on to the next safe or bag.
    const std::string otherSafe = typed("2A03", sequence());
    const std::string otherBags =
        bag(kSecretBag, typed("2A03", sequence())) + bag(kCertBag, typed("2A03", sequence()));
    // The only key lies one level down, so it is found only if the search enters nested safe
    // contents.
    const std::string nested = bag(kSafeContentsBag, sequence(bag(kKeyBag, pkcs8("-nocrypt"))));
    const HandlePtr p12 = sealed(sequence(otherSafe + dataInfo(sequence(otherBags + nested))));
    ASSERT_EQ(QXXCrypt_P12Unpack(p12.get(), "secret", 0), kOk);
    EXPECT_THAT(keys(p12), ElementsAre(derOf(privateKey("ec256"))));
    EXPECT_THAT(caCerts(p12), IsEmpty());
}

TEST(Pkcs12, ReportsTheLevelThatIsDamaged) {
    const auto unpack = [](const HandlePtr& p12) { return QXXCrypt_P12Unpack(p12.get(), "secret", 0); };
    // The key is locked with another password than the MAC's, so the password check passes and the
    // failure belongs to the bag.
    const std::string lockedKey = bag(kShroudedKeyBag, pkcs8("-passout pass:another"));
    // Each input is readable down to one level and broken below it: first the list of safes, then
    // the list of bags, then a single bag.
    EXPECT_EQ(unpack(sealed("junk")), kP12SafesUnreadable);
    EXPECT_EQ(unpack(sealed(sequence(dataInfo("junk")))), kP12BagsUnreadable);
    EXPECT_EQ(unpack(withBags(lockedKey)), kP12BadBag);
    // A failure inside a nested bag comes up with the same code, and is not passed over as an
    // unknown bag would be.
    EXPECT_EQ(unpack(withBags(bag(kSafeContentsBag, sequence(lockedKey)))), kP12BadBag);
    // This is the known type of an X.509 certificate, 1.2.840.113549.1.9.22.1, around bytes that
    // are none. A bad value of a known type is an error, while an unknown type is skipped.
    EXPECT_EQ(unpack(withBags(bag(kCertBag, typed("2A864886F70D01091601", element(0x04, "junk"))))),
              kP12BadBag);
}

// Creates for the leaf certificate in each call, so the key argument alone decides whether key and
// certificate match.
class Pkcs12Creation : public testing::Test {
protected:
    int create(const HandlePtr& key, const char* password, const std::vector<QXXCryptHandle*>& extras = {}) {
        return qxxCrypt_P12Create(key.get(), certificate("leaf").get(), extras.data(), lengthOf(extras),
                                  outPtr(der_), &length_, password);
    }

    // The view borrows the block that the last successful create filled, and owns nothing.
    std::string_view der() const { return textOf(der_.get(), length_); }

private:
    Block<char> der_;
    int length_ = 0;
};

TEST_F(Pkcs12Creation, OpensslOpensIt) {
    // The temporary handles of the extra certificates live until the whole expression ends, so
    // their raw pointers stay valid during the call.
    ASSERT_EQ(create(privateKey("leaf"), "secret", {certificate("sub-ca").get(), certificate("ca").get()}),
              kOk);
    const std::string contents = opensslOpens(der());
    for (const char* file : {"leaf.key", "leaf.pem", "sub-ca.pem", "ca.pem"}) {
        EXPECT_THAT(contents, HasSubstr(rig::readFile(pki(file)))) << file;
    }
}

TEST_F(Pkcs12Creation, WithoutAPasswordOpensWithTheEmptyOne) {
    ASSERT_EQ(create(privateKey("leaf"), nullptr), kOk);
    const std::string contents = opensslOpens(der(), "");
    for (const char* file : {"leaf.key", "leaf.pem"})
        EXPECT_THAT(contents, HasSubstr(rig::readFile(pki(file)))) << file;
    EXPECT_EQ(QXXCrypt_P12Unpack(decode(kHandlePkcs12, der()).get(), "", 0), kOk);
}

TEST_F(Pkcs12Creation, NeedsTheWholeKeyOfTheCertificate) {
    // Another RSA key is a mismatch, while a key of another algorithm is unusable from the start.
    EXPECT_EQ(create(privateKey("rsa"), "secret"), kKeyMismatch);
    EXPECT_EQ(create(privateKey("ec256"), "secret"), kUnusableKey);
    EXPECT_EQ(create(privateKey("leaf"), "secret", {nullptr}), kBadArgument);

    const HandlePtr withoutPrivatePart = publicKey("leaf");
    // The changed type lets a public key pass for a private one, so the refusal has to come from
    // the missing private part.
    withoutPrivatePart->type = kHandlePrivateKey;
    EXPECT_EQ(create(withoutPrivatePart, "secret"), kUnusableKey);
}

/// The key container, under "secret", around the clear key block.
std::string container(const std::string& keyBlock, bool extra = false) {
    // The SHA-1 digest has 20 bytes, or 40 hex digits. The first 32 digits are the 16-byte key for
    // two-key triple DES, and the last 8, written twice, make the 8-byte IV.
    const std::string digest = toHex(throughOpenssl("dgst -sha1 -binary", "secret"));
    const std::string encrypted = throughOpenssl(
        "enc -des-ede-cbc -K " + digest.substr(0, 32) + " -iv " + digest.substr(32) + digest.substr(32),
        keyBlock);
    return keyContainer(encrypted, extra);
}

// Both calls write to the same block and length, so output() shows the result of the last one.
class KeyContainer : public testing::Test {
protected:
    /// The input is copied to a block of its very size, so that the sanitizer sees a read past its end.
    int convert(std::string_view input, const char* password = "secret", bool extra = false) {
        const Bytes exact(input.begin(), input.end());
        return qxxCrypt_LegacyContainerToP12(exact.data(), lengthOf(exact), password, cert_.get(), extra,
                                             outPtr(out_), &length_);
    }

    int getElement(std::string_view input, bool extra) {
        return qxxCrypt_LegacyContainerGetElement(input.data(), lengthOf(input), extra, outPtr(out_),
                                                  &length_);
    }

    std::string_view output() const { return textOf(out_.get(), length_); }

    // It must belong to the key in the container. A test may replace it to get a mismatch.
    HandlePtr cert_ = certificate("leaf");

private:
    Block<char> out_;
    int length_ = 0;
};

TEST_F(KeyContainer, BecomesAPkcs12ThatOpensslOpens) {
    for (const bool extra : {false, true}) {
        const std::string input = container(keyBlockOf(privateKey("leaf")), extra);
        // The caller has to say which of the two layouts the container has. The wrong answer fails
        // while the DER is read, before the key matters.
        EXPECT_EQ(convert(input, "secret", !extra), kDerStepFailed);
        ASSERT_EQ(convert(input, "secret", extra), kOk);
        const std::string contents = opensslOpens(output());
        EXPECT_THAT(contents, HasSubstr(rig::readFile(pki("leaf.pem"))));
        // The key was rebuilt from its key block, so its numbers are checked: -check tests that
        // they fit together, and the modulus shows that it is the leaf's key.
        EXPECT_EQ(throughOpenssl("rsa -check -noout -modulus", contents),
                  openssl("rsa -check -noout -modulus -in " + pki("leaf.key")));
    }
}

TEST_F(KeyContainer, RefusesAKeyThatItCannotUse) {
    const std::string block = keyBlockOf(privateKey("leaf"));
    const std::string input = container(block);
    EXPECT_EQ(convert(input, ""), kBadArgument);
    // A wrong password shows only in what decryption yields, so it is reported as an unusable key.
    EXPECT_EQ(convert(input, "wrong"), kUnusableKey);
    EXPECT_EQ(convert(container(block + std::string(1024, 'x'))), kUnusableKey);
    // Two whole integers, 1 and 2, are followed by one that claims 0x7F, or 127, bytes where a
    // single byte is left.
    EXPECT_EQ(convert(container(sequence(fromHex("020101020102027F01")))), kUnusableKey)
        << "a prime past the end";
    cert_ = certificate("rsa");
    EXPECT_EQ(convert(input), kUnusableKey);
}

TEST_F(KeyContainer, IsNeverReadPastItsEnd) {
    const std::string input = container(sequence());
    for (std::size_t i = 1; i < input.size(); ++i) {
        // Each proper prefix lacks bytes that an outer length promises, so the failure must come
        // from the DER.
        EXPECT_EQ(convert(input.substr(0, i)), kDerStepFailed) << i;
        std::string damaged = input;
        // In place of a length, 0x7F claims 127 bytes. In the encrypted part it leaves the DER
        // intact and spoils only the key, hence the two accepted results.
        damaged[i] = '\x7F';
        EXPECT_THAT(convert(damaged), testing::AnyOf(kDerStepFailed, kUnusableKey)) << i;
    }
}

TEST_F(KeyContainer, GivesItsElementWithAHeaderOfAnyLength) {
    for (const bool extra : {false, true}) {
        // A body of 5 bytes has a header of two bytes, 30 05, and one of 300 has four, 30 82 01
        // 2C. The result must include the header in both cases.
        const std::string wanted = sequence(std::string(extra ? 300 : 5, 'e'));
        const std::string input = elementContainer(wanted, extra);
        ASSERT_EQ(getElement(input, extra), kOk);
        EXPECT_EQ(output(), wanted);
        EXPECT_EQ(getElement(input, !extra), kDerStepFailed);
    }
}

}  // namespace
}  // namespace vela
