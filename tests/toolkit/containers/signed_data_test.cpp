#include "toolkit/containers/signed_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rig/files.h"
#include "toolkit/containers/code_signing.h"
#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/oid.h"
#include "toolkit/keys/key_creation.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/x509/cert_time.h"

namespace vela::test {
namespace {

constexpr int kPss = kPaddingPss;

std::string hashNameOf(const HandlePtr& signature) {
    Block<char> name;
    require(QXXCrypt_SignatureGetAlgorithm(signature.get(), 0, 0, outPtr(name)));
    return name.get();
}

int trySigning(const HandlePtr& cert, const HandlePtr& key, int flags, int hashFlags) {
    HandlePtr signature;
    const int result =
        QXXCrypt_Sign(cert.get(), key.get(), nullptr, "x", 1, flags, hashFlags, outPtr(signature));
    EXPECT_EQ(signature != nullptr, result == kOk);
    return result;
}

TEST(Sign, OpensslVerifiesEachHashAndKey) {
    const struct {
        const char* signer;
        int hashFlags;
        const char* hash;
        int flags;
    } cases[] = {
        {"rsa", 0, "SHA1", 0},
        {"rsa", 1, "MD5", kSignAttributes},
        {"rsa", 2, "SHA1", kSignDetached},
        {"rsa", 3, "SHA224", kSignAttributes | kSignDetached},
        {"rsa", 0x24, "SHA256", kSignAttributes},
        {"rsa", 0x105, "SHA384", 0},
        {"rsa", 6, "SHA512", kSignDetached},
        {"rsa", kPss, "SHA1", kSignAttributes},
        {"rsa", kPss | 3, "SHA224", 0},
        {"rsa", kPss | 4, "SHA256", kSignAttributes | kSignDetached},
        {"rsa", kPss | 5, "SHA384", kSignDetached},
        {"rsa", kPss | 6, "SHA512", kSignAttributes},
        {"ec256", 0, "SHA1", kSignDetached},
        {"ec256", 4, "SHA256", kSignAttributes},
        {"ec256", 6, "SHA512", 0},
        {"ec384", 5, "SHA384", kSignAttributes | kSignDetached},
        {"ec521", 6, "SHA512", 0},
    };
    for (const auto& [signer, hashFlags, hash, flags] : cases) {
        SCOPED_TRACE(std::string{signer} + " " + std::to_string(hashFlags));
        const HandlePtr signature = sign(signer, flags, hashFlags);
        const std::string der = derOf(signature);
        const bool detached = flags & kSignDetached;
        EXPECT_EQ(opensslVerify(der, detached ? kContent : ""), kContent);
        EXPECT_EQ(der.find(kContent) == der.npos, detached);
        EXPECT_EQ(hashNameOf(signature), hash);
        EXPECT_EQ(X509at_get_attr_count(firstSigner(signature)->auth_attr) == 4,
                  (flags & kSignAttributes) != 0);
    }
    EXPECT_EQ(opensslVerify(derOf(sign("rsa", 0, kHashSha256, nullptr, {}))), "");
}

TEST(Sign, WithoutAttributesIsByteForByteWhatOpensslMakes) {
    const std::string expected = opensslSign("rsa", "-nodetach -noattr -md md5");
    EXPECT_EQ(toHex(derOf(sign("rsa", 0, kHashMd5))), toHex(expected));
}

TEST(Sign, NamesItsAlgorithmsAndAttributesExactly) {
    const std::string rsaOid = "06092A864886F70D0101";
    const std::string sha256 = "300B0609608648016503040201";
    EXPECT_TRUE(holdsHex(derOf(sign("rsa", 0, kPss)), rsaOid + "0A3000"));
    EXPECT_TRUE(
        holdsHex(derOf(sign("rsa", 0, kPss | kHashSha256)),
                 rsaOid + "0A3030A00D" + sha256 + "A11A3018" + rsaOid + "08" + sha256 + "A203020120"));
    EXPECT_TRUE(holdsHex(derOf(sign("ec256", kSignNoCertificates, 4)), "300B06072A8648CE3D02010500"));

    const HandlePtr signature = sign("rsa", kSignAttributes, kHashSha256);
    EXPECT_TRUE(holdsHex(derOf(signature),
                         "300A06082A864886F70D0307"
                         "300E06082A864886F70D030202020080"
                         "300D06082A864886F70D0302020140"
                         "300706052B0E030207"
                         "300D06082A864886F70D0302020128"));
    const ASN1_TYPE* time = PKCS7_get_signed_attribute(firstSigner(signature), NID_pkcs9_signingTime);
    ASSERT_EQ(ASN1_TYPE_get(time), V_ASN1_UTCTIME);
    EXPECT_LT(std::abs(momentOf(time->value.utctime).value() - currentMoment()), 60);
}

TEST(Sign, CarriesTheChainOnlyWhenItIsComplete) {
    const HandlePtr whole = storeOf({"ca", "sub-ca"});
    const HandlePtr chained = sign("leaf", kSignAddChain, 0, whole);
    EXPECT_EQ(certificatesIn(chained), certificatesNamed({"leaf", "sub-ca", "ca"}));
    EXPECT_EQ(opensslVerify(derOf(chained)), kContent);
    EXPECT_EQ(certificatesIn(sign("leaf", 0, 0, whole)), certificatesNamed({"leaf"}));
    EXPECT_EQ(certificatesIn(sign("leaf", kSignAddChain, 0, storeOf({"sub-ca"}))),
              certificatesNamed({"leaf"}));
    EXPECT_EQ(certificatesIn(sign("ca", kSignAddChain, 0, whole)), certificatesNamed({"ca"}));
    EXPECT_EQ(certificatesIn(sign("leaf", kSignAddChain | kSignNoCertificates, 0)), "");
}

TEST(Sign, RefusesWhatCouldNeverVerify) {
    const struct {
        const char* cert;
        const char* key;
        int flags;
        int hashFlags;
        int result;
    } cases[] = {
        {"rsa", "rsa", 0, 7, kBadArgument},
        {"rsa", "rsa", 0, kPss | kHashMd5, kBadArgument},
        {"ec256", "ec256", 0, kPss | kHashSha256, kBadArgument},
        {"rsa", "rsa", kSignAddChain, 0, kBadArgument},
        {"rsa", "leaf", 0, 0, kKeyMismatch},
        {"ec256", "rsa", 0, 0, kKeyMismatch},
    };
    for (const auto& [cert, key, flags, hashFlags, result] : cases)
        EXPECT_EQ(trySigning(certificate(cert), privateKey(key), flags, hashFlags), result) << cert << key;
    HandlePtr sameCurve;
    require(QXXCrypt_GenerateKeyPair(256, 0, outPtr(sameCurve)));
    EXPECT_EQ(trySigning(certificate("ec256"), sameCurve, 0, 0), kKeyMismatch);
    EXPECT_EQ(trySigning(certificate("rsa"), publicKey("rsa"), 0, 0), kWrongHandleType);
    EXPECT_EQ(trySigning(nullptr, privateKey("rsa"), 0, 0), kBadArgument);
}

TEST(Sign, FailsWhenTheKeyHandlesOperationGivesNoSignature) {
    QXXCryptKeyOps operations = *qxxCrypt_GetPrivateKeyOps();
    const HandlePtr key = privateKey("rsa");
    key->keyOps = &operations;
    operations.encrypt = [](auto...) { return kEncryptionFailed; };
    EXPECT_EQ(trySigning(certificate("rsa"), key, kSignAttributes, 0), kSigningFailed);
    operations.encrypt = [](auto...) { return kOk; };
    EXPECT_EQ(trySigning(certificate("rsa"), key, 0, 0), kSigningFailed);
}

TEST(Compose, MakesADetachedSignatureOfASignerInfo) {
    HandlePtr info;
    require(QXXCrypt_PKCS7GetSignerInfo(decode(kHandlePkcs7, opensslSign("rsa")).get(), 0, outPtr(info)));
    HandlePtr composed;
    EXPECT_EQ(
        QXXCrypt_ComposeSignature(certificate("rsa").get(), certificate("rsa").get(), 0, outPtr(composed)),
        kWrongHandleType);
    ASSERT_EQ(QXXCrypt_ComposeSignature(certificate("rsa").get(), info.get(), 0, outPtr(composed)), kOk);
    info.reset();
    EXPECT_EQ(opensslVerify(derOf(composed), kContent), kContent);
    EXPECT_FALSE(carriedContent(messageOf(composed)));
}

TEST(Compose, WrapsASignatureValueThatOpensslVerifies) {
    OwnedBlob value;
    require(QXXCrypt_PureSign(privateKey("rsa").get(), kContent.data(), lengthOf(kContent),
                              kSignHashFirst | static_cast<int>(kHashSha256), &value));
    HandlePtr made;
    const auto generate = [&](const std::string& cert, int flags, int hashId) {
        return qxxCrypt_GeneratePKCS7WithCertText(value.data, value.length, cert.data(), lengthOf(cert),
                                                  kContent.data(), lengthOf(kContent), flags, hashId,
                                                  outPtr(made));
    };
    const std::string cert = rig::readFile(pki("rsa.pem"));
    const struct {
        int flags;
        std::string_view detached;
        std::string signer;
    } cases[] = {
        {0, {}, ""},
        {kSignDetached | kSignNoCertificates, kContent, " -certfile " + pki("rsa.pem")},
    };
    for (const auto& [flags, detached, signer] : cases) {
        ASSERT_EQ(generate(cert, flags | kSignAttributes, kHashSha256), kOk);
        EXPECT_EQ(cms("-verify -inform DER -CAfile " + pki("ca.pem") + signer, derOf(made), detached),
                  kContent);
        EXPECT_TRUE(holdsHex(derOf(made), toHex(value.text())));
        EXPECT_EQ(certificatesIn(made), flags ? "" : certificatesNamed({"rsa"}));
    }
    EXPECT_EQ(generate(cert, 0, 7), kBadArgument);
    EXPECT_EQ(generate("AAAA", 0, 0), kNotCertificate);
}

int codeSign(const char* key, const HandlePtr& store, HandlePtr& signature) {
    return QXXCrypt_CodeSignHash(certificate("leaf").get(), privateKey(key).get(), store.get(),
                                 kContent.data(), lengthOf(kContent), 0, "Program", "https://example.com",
                                 kHashSha256, outPtr(signature));
}

/// The signature, once `openssl` has verified it over the hash up to one of these certificates.
const HandlePtr& verifiedByOpenssl(const HandlePtr& signature,
                                   std::initializer_list<const char*> trusted = {"ca"}) {
    const rig::TempDir dir;
    rig::writeFile(dir / "signature", derOf(signature));
    rig::writeFile(dir / "hash", kContent);
    std::string anchors;
    for (const char* name : trusted) anchors += rig::readFile(pki(name) + ".pem");
    rig::writeFile(dir / "anchors", anchors);
    openssl("smime -verify -binary -inform DER -in " + dir / "signature" + " -content " + dir / "hash" +
            " -CAfile " + dir / "anchors" + " -out " + dir / "out");
    return signature;
}

TEST(CodeSigning, SignsTheHashAsIndirectDataWithMd5) {
    HandlePtr signature;
    ASSERT_EQ(codeSign("leaf", storeOf({"ca", "sub-ca"}), signature), kOk);
    verifiedByOpenssl(signature);
    EXPECT_FALSE(carriedContent(messageOf(signature)));
    EXPECT_EQ(hashNameOf(signature), "MD5");
    EXPECT_EQ(certificatesIn(signature), certificatesNamed({"leaf", "sub-ca", "ca"}));
    const PKCS7_SIGNER_INFO* info = firstSigner(signature);
    EXPECT_EQ(X509at_get_attr_count(info->auth_attr), 3);
    EXPECT_EQ(oidDotted(PKCS7_get_signed_attribute(info, NID_pkcs9_contentType)->value.object),
              "1.3.6.1.4.1.311.2.1.4");

    ASSERT_EQ(codeSign("leaf", storeOf({"ca"}), signature), kOk);
    verifiedByOpenssl(signature, {"ca", "sub-ca"});
    EXPECT_EQ(certificatesIn(signature), certificatesNamed({"leaf"}));

    EXPECT_EQ(codeSign("rsa", storeOf({"ca"}), signature), kKeyMismatch);
    EXPECT_EQ(codeSign("leaf", nullptr, signature), kBadArgument);
}

TEST(CodeSigning, TwoSignaturesOfAHashDifferOnlyByTheirTime) {
    HandlePtr first;
    HandlePtr second;
    const HandlePtr store = storeOf({"ca", "sub-ca"});
    ASSERT_EQ(codeSign("leaf", store, first), kOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(codeSign("leaf", store, second), kOk);

    // Given the first one's time, the second one's attributes and so its signature are the first one's.
    const auto timeOf = [](const HandlePtr& signature) {
        const ASN1_TYPE* time = PKCS7_get_signed_attribute(firstSigner(signature), NID_pkcs9_signingTime);
        return std::string{textOf(stringBytes(time->value.utctime))};
    };
    const auto valueOf = [](const HandlePtr& signature) {
        return std::string{textOf(stringBytes(firstSigner(signature)->enc_digest))};
    };
    ASSERT_NE(timeOf(first), timeOf(second));
    std::string der = derOf(verifiedByOpenssl(second));
    der.replace(der.find(timeOf(second)), timeOf(second).size(), timeOf(first));
    der.replace(der.find(valueOf(second)), valueOf(second).size(), valueOf(first));
    EXPECT_EQ(toHex(der), toHex(derOf(verifiedByOpenssl(first))));
}

TEST(CodeSigning, DescribesAProgram) {
    const OpusInfo info = qxxCrypt_OpusInfoBuild("Ab", "u:x");
    EXPECT_EQ(toHex(textOf(info.programName)), "800400410062");
    EXPECT_EQ(toHex(textOf(info.moreInfoUrl)), "8003753A78");
    EXPECT_TRUE(qxxCrypt_OpusInfoBuild(nullptr, "u:x").programName.empty());
}

}  // namespace
}  // namespace vela::test
