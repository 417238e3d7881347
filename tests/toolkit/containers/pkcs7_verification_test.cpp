#include "toolkit/containers/pkcs7_verification.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/cert_list.h"

namespace vela::test {
namespace {

struct Check {
    int flags = 0;
    std::string_view content = {};
    const QXXCryptHandle* store = nullptr;
    const char* pattern = nullptr;
    int index = 0;
    std::int64_t time = 0;
};

int verify(const HandlePtr& signature, const Check& check = {}) {
    HandlePtr info;
    HandlePtr cert;
    const int result =
        QXXCrypt_Verify(check.store, signature.get(), check.content.data(), lengthOf(check.content),
                        check.pattern, check.index, check.flags, check.time, outPtr(info), outPtr(cert));
    EXPECT_EQ(info != nullptr, result == kOk);
    EXPECT_EQ(cert != nullptr, result == kOk);
    return result;
}

HandlePtr byOpenssl(std::string_view signer, const std::string& options = "-nodetach") {
    return decode(kHandlePkcs7, opensslSign(signer, options));
}

/// The root's CRL, on which one of the fixtures stands.
std::string crlRevoking(std::string_view name, const std::string& reason) {
    OwnedBlob serial;
    require(QXXCrypt_CertGetSerialNumber(certificate(name).get(), 0, &serial));
    const rig::TempDir dir;
    rig::writeFile(dir / "index", "R\t491231000000Z\t200101000000Z," + reason + "\t" + toHex(serial.text()) +
                                      "\tunknown\t/CN=x\n");
    rig::writeFile(dir / "config",
                   "[root]\ndatabase = " + dir / "index" + "\n[key]\nauthorityKeyIdentifier = keyid\n");
    openssl("ca -gencrl -config " + dir / "config" + " -name root -crlexts key -md sha256 -crldays 1 -cert " +
            pki("ca.pem") + " -keyfile " + pki("ca.key") + " -out " + dir / "crl");
    return rig::readFile(dir / "crl");
}

TEST(Verify, AcceptsWhatOpensslSignsAndNoOtherContentOrSignature) {
    const std::string pss = " -keyopt rsa_padding_mode:pss";
    const std::pair<const char*, std::string> cases[] = {
        {"rsa", "-md sha1 -noattr"},
        {"rsa", "-md md5 -nodetach"},
        {"rsa", "-md sha256 -nodetach -stream"},
        {"rsa", "-md sha512"},
        {"rsa", "-md sha256" + pss},
        {"rsa", "-md sha384 -nodetach -noattr" + pss + " -keyopt rsa_pss_saltlen:48"},
        {"ec256", "-md sha224"},
        {"ec521", "-md sha512 -nodetach -noattr"},
    };
    const HandlePtr store = storeOf({"ca"});
    const std::string other = "One" + std::string{kContent.substr(3)};
    for (const auto& [signer, options] : cases) {
        SCOPED_TRACE(options);
        const HandlePtr signature = byOpenssl(signer, options);
        const bool attached = options.find("-nodetach") != options.npos;
        const int flags = kVerifyChain | (attached ? 0 : kSignDetached);
        EXPECT_EQ(verify(signature, {flags, kContent, store.get()}), kOk);
        EXPECT_EQ(verify(signature, {flags, other, store.get()}),
                  attached ? kContentDiffers : kSignatureInvalid);

        firstSigner(signature)->enc_digest->data[10] ^= 1;
        EXPECT_EQ(verify(signature, {flags, kContent, store.get()}), kSignatureInvalid);
    }
}

TEST(Verify, NeverAcceptsWhatNobodySigned) {
    EXPECT_EQ(verify(decode(kHandlePkcs7, opensslEncrypt("rsa-enc"))), kCallFailed);
    const HandlePtr bodiless = decode(kHandlePkcs7, fromHex("300B06092A864886F70D010702"));
    EXPECT_EQ(verify(bodiless), kNoSignedContent);
    EXPECT_EQ(verify(bodiless, {kSignDetached, kContent}), kNotSignedData);

    const HandlePtr ofNothing = sign("rsa", kSignDetached, 0, nullptr, "");
    EXPECT_EQ(verify(ofNothing, {kSignDetached, ""}), kOk);
    EXPECT_EQ(verify(ofNothing, {kSignDetached}), kNoSignedContent);
    EXPECT_EQ(verify(ofNothing, {0, ""}), kNoSignedContent);

    const HandlePtr swapped = sign("rsa", kSignAttributes, 0);
    messageOf(swapped)->d.sign->contents->d.data->data[0] ^= 1;
    EXPECT_EQ(verify(swapped), kSignatureInvalid);
    EXPECT_EQ(verify(swapped, {kSignDetached, kContent}), kContentDiffers);
    PKCS7_SIGNER_INFO_free(sk_PKCS7_SIGNER_INFO_pop(PKCS7_get_signer_info(messageOf(swapped))));
    EXPECT_EQ(verify(swapped), kNotSignedData);
}

TEST(Verify, RejectsChangedOrMalformedAttributes) {
    for (const int nid : {NID_pkcs9_signingTime, NID_pkcs9_messageDigest}) {
        const HandlePtr signature = sign("rsa", kSignAttributes, kHashSha256);
        ASSERT_EQ(verify(signature), kOk);
        PKCS7_add_signed_attribute(firstSigner(signature), nid, V_ASN1_OBJECT, OBJ_nid2obj(NID_sha1));
        EXPECT_EQ(verify(signature), kSignatureInvalid);
    }
}

TEST(Verify, ChecksTheOneSignerThatIsAskedFor) {
    const HandlePtr two =
        byOpenssl("rsa", "-nodetach -signer " + pki("ec256.pem") + " -inkey " + pki("ec256.key"));
    // The shorter signer info comes first.
    HandlePtr cert;
    ASSERT_EQ(QXXCrypt_Verify(nullptr, two.get(), nullptr, 0, nullptr, 1, 0, 0, nullptr, outPtr(cert)), kOk);
    EXPECT_EQ(derOf(cert), certificatesNamed({"rsa"}));
    EXPECT_EQ(verify(two, {.pattern = "CN=Test P-256"}), kOk);
    EXPECT_EQ(verify(two, {.pattern = "CN=Test P-256", .index = 1}), kCertNotTrusted);
    for (const int index : {-1, 2}) EXPECT_EQ(verify(two, {.index = index}), kIndexOutOfRange);

    firstSigner(two)->enc_digest->data[10] ^= 1;
    EXPECT_EQ(verify(two), kSignatureInvalid);
    EXPECT_EQ(verify(two, {.index = 1}), kOk);
}

TEST(Verify, NeedsTheSignersCertificate) {
    const HandlePtr bare = sign("rsa", kSignNoCertificates, 0);
    EXPECT_EQ(verify(bare), kSignerNotFound);

    const CertListPtr extra{X509_chain_up_ref(carriedCertificates(messageOf(sign("rsa", 0, 0))))};
    VerifyOptions options;
    options.extraCerts = extra.get();
    options.pkcs7Flags = PKCS7_NOVERIFY;
    const BioPtr content = memoryWriter();
    EXPECT_EQ(qxxCrypt_PKCS7Verify(messageOf(bare), options, content.get()), kOk);
    EXPECT_EQ(textOf(contentOf(content.get())), kContent);

    require(QXXCrypt_PKCS7AddSignerCertificate(bare.get(), certificate("rsa").get()));
    EXPECT_EQ(verify(bare), kOk);
}

TEST(Verify, TrustsCarriedCertificatesAsLinksButNotAsTheRoot) {
    const HandlePtr root = storeOf({"ca"});
    const HandlePtr alone = sign("leaf", 0, 0);
    const HandlePtr chained = sign("leaf", kSignAddChain, 0, storeOf({"ca", "sub-ca"}));
    EXPECT_EQ(verify(alone), kOk);
    EXPECT_EQ(verify(alone, {.flags = kVerifyChain, .store = root.get()}), kIssuerNotFound);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get()}), kOk);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain}), kCallFailed);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get(), .time = 1}), kCertNotYetValid);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get(), .time = 1LL << 33}), kCertExpired);
    EXPECT_EQ(verify(chained, {.store = alone.get()}), kWrongHandleType);
}

TEST(Verify, ReportsRevocation) {
    const HandlePtr signature = sign("rsa", 0, 0);
    const std::pair<std::string, int> cases[] = {{"", kNoCrl},
                                                 {crlRevoking("ec256", "keyCompromise"), kOk},
                                                 {crlRevoking("rsa", "keyCompromise"), kCertRevoked + 1},
                                                 {crlRevoking("rsa", "removeFromCRL"), kCertRevoked}};
    for (const auto& [crl, result] : cases) {
        const HandlePtr store = storeOf({"ca"}, crl);
        EXPECT_EQ(verify(signature, {.flags = kVerifyWithCrls, .store = store.get()}), result);
        EXPECT_EQ(verify(signature, {.flags = kVerifyChain, .store = store.get()}), kOk);
    }
}

}  // namespace
}  // namespace vela::test
