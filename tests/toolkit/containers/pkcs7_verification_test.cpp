/*
 * Verifies messages signed by openssl or by the toolkit, and checks the exact result code for
 * content, signature, attributes, signer, chain, revocation and key usage. The tests describe a
 * call with a Check and pass it to verify(), which also makes sure that the signer info and
 * certificate are handed out on success alone. Many of them first accept a message, then damage it
 * in memory and verify the same handle again, so the order of these steps matters. CRLs and
 * special certificates are made by openssl in temporary directories. The last test also asks
 * openssl for its verdict, which the toolkit has to match.
 */
#include "toolkit/containers/pkcs7_verification.h"

#include <gtest/gtest.h>

#include <vector>

#include "rig/files.h"
#include "rig/host.h"
#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/cert_list.h"

namespace vela::test {
namespace {

// What a verification takes besides the signature. The defaults check the first signer's signature
// over the carried content and nothing about trust. Some tests fill the first three members by
// position, so their order must stay.
struct Check {
    int flags = 0;
    // The default has a null pointer, which means that no content is given. An empty literal has
    // an address and is content of length 0.
    std::string_view content = {};
    const QXXCryptHandle* store = nullptr;
    const char* pattern = nullptr;
    int index = 0;
    // Seconds since 1970, except that 0 does not stand for 1970: the fixtures are valid at 0, but
    // not yet at 1.
    std::int64_t time = 0;
};

int verify(const HandlePtr& signature, const Check& check = {}) {
    HandlePtr info;
    HandlePtr cert;
    const int result =
        QXXCrypt_Verify(check.store, signature.get(), check.content.data(), lengthOf(check.content),
                        check.pattern, check.index, check.flags, check.time, outPtr(info), outPtr(cert));
    // A failed verification must not hand out a signer that a caller might go on to use.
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
    // A line of the database that `openssl ca` keeps, parted by tabs: R for revoked, the expiry,
    // the time and reason of revocation, the serial number in hex, the file name and the subject.
    // The serial number is what ties the entry to the fixture.
    rig::writeFile(dir / "index", "R\t491231000000Z\t200101000000Z," + reason + "\t" + toHex(serial.text()) +
                                      "\tunknown\t/CN=x\n");
    // The slash binds more tightly than the plus, so a path is joined before it is added to the
    // text. The command below picks these sections by name, with -name root and -crlexts key.
    rig::writeFile(dir / "config",
                   "[root]\ndatabase = " + dir / "index" + "\n[key]\nauthorityKeyIdentifier = keyid\n");
    openssl("ca -gencrl -config " + dir / "config" + " -name root -crlexts key -md sha256 -crldays 1 -cert " +
            pki("ca.pem") + " -keyfile " + pki("ca.key") + " -out " + dir / "crl");
    return rig::readFile(dir / "crl");
}

/// Where the openssl command makes certificates of the fixture root, and signs and verifies with them.
class OpensslSigners {
public:
    OpensslSigners() {
        // The configuration names no section of extensions, so key usage and purposes come only
        // from what issue() is given.
        rig::writeFile(dir_ / "req.cnf", "[req]\ndistinguished_name = name\n[name]\n");
        // The content goes through a file and is signed with -binary, so its line ends and its NUL
        // stay as they are.
        rig::writeFile(dir_ / "content", kContent);
    }

    /// NAME.pem and NAME.key, for a new P-256 key, issued by the fixture root or by an earlier NAME.
    void issue(const std::string& name, const std::vector<std::string>& extensions,
               const std::string& issuer = {}) {
        // The text follows -CA on the command line, so it starts with the certificate's path and
        // then names the key. An issuer other than the root must have been issued by this object
        // before.
        const std::string issuerFiles =
            issuer.empty() ? pki("ca.pem") + " -CAkey " + pki("ca.key")
                           : dir_ / (issuer + ".pem") + " -CAkey " + dir_ / (issuer + ".key");
        std::string options;
        for (const std::string& extension : extensions) options += " -addext " + extension;
        openssl("req -x509 -config " + dir_ / "req.cnf" + " -subj /CN=" + name +
                " -newkey ec -pkeyopt group:P-256 -noenc -days 30 -keyout " + dir_ / (name + ".key") +
                " -out " + dir_ / (name + ".pem") + " -CA " + issuerFiles + options);
    }

    /// The DER that `openssl COMMAND -sign` makes of kContent, COMMAND being cms or smime.
    std::string sign(const std::string& command, const std::string& signer, const std::string& carried = {}) {
        // An intermediate has to be carried in the message, since verdict() gives openssl the root
        // alone. The output file is overwritten by each call, so it is read back at once.
        openssl(command + " -sign -binary -nodetach -outform DER -in " + dir_ / "content" + " -signer " +
                dir_ / (signer + ".pem") + " -inkey " + dir_ / (signer + ".key") + " -out " +
                dir_ / "signed" + (carried.empty() ? "" : " -certfile " + dir_ / (carried + ".pem")));
        return rig::readFile(dir_ / "signed");
    }

    /// What `openssl COMMAND -verify` says against the fixture root: "" when it accepts, else its reason.
    std::string verdict(const std::string& command, std::string_view der) {
        rig::writeFile(dir_ / "judged", der);
        const rig::CommandResult result =
            rig::run("openssl " + command + " -verify -binary -inform DER -in " + dir_ / "judged" +
                     " -CAfile " + pki("ca.pem") + " -out " + dir_ / "verified");
        if (result.status == 0) return "";
        const auto reason = result.output.find("Verify error:");
        // Without the expected line the whole output is returned, so an unforeseen failure shows
        // up in the comparison and cannot pass for acceptance.
        if (reason == std::string::npos) return result.output;
        std::string_view rest = std::string_view{result.output}.substr(reason);
        rest = rest.substr(0, rest.find('\n'));
        // Drops the label and the spaces after it. In "Verify error: x" the colon is at 12 and the
        // first character that is no space at 14, which leaves "x".
        rest.remove_prefix(rest.find_first_not_of(' ', rest.find(':') + 1));
        return std::string{rest};
    }

private:
    const rig::TempDir dir_;
};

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
    // It has the length of kContent and differs from it in one letter, so a comparison of lengths
    // would not notice.
    const std::string other = "One" + std::string{kContent.substr(3)};
    for (const auto& [signer, options] : cases) {
        SCOPED_TRACE(options);
        const HandlePtr signature = byOpenssl(signer, options);
        // The flag follows from the very options that openssl gets, so the two cannot disagree.
        const bool attached = options.find("-nodetach") != options.npos;
        const int flags = kVerifyChain | (attached ? 0 : kSignDetached);
        EXPECT_EQ(verify(signature, {flags, kContent, store.get()}), kOk);
        // Carried content can be compared with the caller's directly. For a detached signature
        // only the digest can tell, so the signature is what fails.
        EXPECT_EQ(verify(signature, {flags, other, store.get()}),
                  attached ? kContentDiffers : kSignatureInvalid);

        // This changes the handle for good, so it comes after the checks that need the signature
        // whole.
        firstSigner(signature)->enc_digest->data[10] ^= 1;
        EXPECT_EQ(verify(signature, {flags, kContent, store.get()}), kSignatureInvalid);
    }
}

TEST(Verify, NeverAcceptsWhatNobodySigned) {
    EXPECT_EQ(verify(decode(kHandlePkcs7, opensslEncrypt("rsa-enc"))), kCallFailed);
    const HandlePtr bodiless = decode(kHandlePkcs7, fromHex("300B06092A864886F70D010702"));
    EXPECT_EQ(verify(bodiless), kNoSignedContent);
    // With content supplied, what is left to complain about is the missing signed data.
    EXPECT_EQ(verify(bodiless, {kSignDetached, kContent}), kNotSignedData);

    // A signature over no bytes at all is valid, but only if the caller says that the content is
    // detached and passes empty content. Leaving out either one means that there is nothing to
    // verify.
    const HandlePtr ofNothing = sign("rsa", kSignDetached, 0, nullptr, "");
    EXPECT_EQ(verify(ofNothing, {kSignDetached, ""}), kOk);
    EXPECT_EQ(verify(ofNothing, {kSignDetached}), kNoSignedContent);
    EXPECT_EQ(verify(ofNothing, {0, ""}), kNoSignedContent);

    const HandlePtr swapped = sign("rsa", kSignAttributes, 0);
    // The digest among the signed attributes no longer matches the carried content.
    messageOf(swapped)->d.sign->contents->d.data->data[0] ^= 1;
    EXPECT_EQ(verify(swapped), kSignatureInvalid);
    // The right content from the caller does not help, since the carried content is still compared
    // with it.
    EXPECT_EQ(verify(swapped, {kSignDetached, kContent}), kContentDiffers);
    // The pop takes the signer info out of the message and leaves it to the caller, so it is freed
    // here. Content without a signer must not count as verified.
    PKCS7_SIGNER_INFO_free(sk_PKCS7_SIGNER_INFO_pop(PKCS7_get_signer_info(messageOf(swapped))));
    EXPECT_EQ(verify(swapped), kNotSignedData);
}

TEST(Verify, RejectsChangedOrMalformedAttributes) {
    for (const int nid : {NID_pkcs9_signingTime, NID_pkcs9_messageDigest}) {
        const HandlePtr signature = sign("rsa", kSignAttributes, kHashSha256);
        ASSERT_EQ(verify(signature), kOk);
        // This replaces the attribute of the same type. An object identifier is neither a time nor
        // a digest, and the signature was made over the old value. The object comes from OpenSSL's
        // built-in table, so nothing has to be freed.
        PKCS7_add_signed_attribute(firstSigner(signature), nid, V_ASN1_OBJECT, OBJ_nid2obj(NID_sha1));
        EXPECT_EQ(verify(signature), kSignatureInvalid);
    }
}

TEST(Verify, ChecksTheOneSignerThatIsAskedFor) {
    const HandlePtr two =
        byOpenssl("rsa", "-nodetach -signer " + pki("ec256.pem") + " -inkey " + pki("ec256.key"));
    // The shorter signer info comes first.
    HandlePtr cert;
    // Index 1 is the RSA signer although it was named first. The direct call also shows that the
    // signer info may be left out.
    ASSERT_EQ(QXXCrypt_Verify(nullptr, two.get(), nullptr, 0, nullptr, 1, 0, 0, nullptr, outPtr(cert)), kOk);
    EXPECT_EQ(derOf(cert), certificatesNamed({"rsa"}));
    EXPECT_EQ(verify(two, {.pattern = "CN=Test P-256"}), kOk);
    // The pattern has to match the signer at the index, and another signer who matches does not
    // count.
    EXPECT_EQ(verify(two, {.pattern = "CN=Test P-256", .index = 1}), kCertNotTrusted);
    for (const int index : {-1, 2}) EXPECT_EQ(verify(two, {.index = index}), kIndexOutOfRange);

    // This damages index 0 only, so the signer at index 1 must still verify.
    firstSigner(two)->enc_digest->data[10] ^= 1;
    EXPECT_EQ(verify(two), kSignatureInvalid);
    EXPECT_EQ(verify(two, {.index = 1}), kOk);
}

TEST(Verify, NeedsTheSignersCertificate) {
    const HandlePtr bare = sign("rsa", kSignNoCertificates, 0);
    EXPECT_EQ(verify(bare), kSignerNotFound);

    // The copied list holds references of its own, so it outlives the temporary message that the
    // certificates come from.
    const CertListPtr extra{X509_chain_up_ref(carriedCertificates(messageOf(sign("rsa", 0, 0))))};
    VerifyOptions options;
    options.extraCerts = extra.get();
    // Leaves the chain out, so the result depends on finding the signer's certificate and on the
    // signature.
    options.pkcs7Flags = PKCS7_NOVERIFY;
    const BioPtr content = memoryWriter();
    EXPECT_EQ(qxxCrypt_PKCS7Verify(messageOf(bare), options, content.get()), kOk);
    EXPECT_EQ(textOf(contentOf(content.get())), kContent);

    // Certificates are not covered by the signature, so one can be added later without spoiling
    // it.
    require(QXXCrypt_PKCS7AddSignerCertificate(bare.get(), certificate("rsa").get()));
    EXPECT_EQ(verify(bare), kOk);
}

TEST(Verify, TrustsCarriedCertificatesAsLinksButNotAsTheRoot) {
    const HandlePtr root = storeOf({"ca"});
    const HandlePtr alone = sign("leaf", 0, 0);
    // The store lets signing find sub-ca, which the message then carries as the link between leaf
    // and root.
    const HandlePtr chained = sign("leaf", kSignAddChain, 0, storeOf({"ca", "sub-ca"}));
    EXPECT_EQ(verify(alone), kOk);
    EXPECT_EQ(verify(alone, {.flags = kVerifyChain, .store = root.get()}), kIssuerNotFound);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get()}), kOk);
    // Carried certificates do not replace a store, so asking for the chain without one fails.
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain}), kCallFailed);
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get(), .time = 1}), kCertNotYetValid);
    // This is 8,589,934,592 seconds, some 272 years after 1970. Cut to 32 bits it would be 0, so
    // the check also shows that the whole value is used.
    EXPECT_EQ(verify(chained, {.flags = kVerifyChain, .store = root.get(), .time = 1LL << 33}), kCertExpired);
    // The type of the store's handle is checked even when no chain is asked for.
    EXPECT_EQ(verify(chained, {.store = alone.get()}), kWrongHandleType);
}

TEST(Verify, ReportsRevocation) {
    const HandlePtr signature = sign("rsa", 0, 0);
    // The result for a revoked certificate is kCertRevoked plus the reason code, which is 1 for
    // keyCompromise. The reason removeFromCRL is reported as plain kCertRevoked.
    const std::pair<std::string, int> cases[] = {{"", kNoCrl},
                                                 {crlRevoking("ec256", "keyCompromise"), kOk},
                                                 {crlRevoking("rsa", "keyCompromise"), kCertRevoked + 1},
                                                 {crlRevoking("rsa", "removeFromCRL"), kCertRevoked}};
    for (const auto& [crl, result] : cases) {
        const HandlePtr store = storeOf({"ca"}, crl);
        EXPECT_EQ(verify(signature, {.flags = kVerifyWithCrls, .store = store.get()}), result);
        // The same stores accept the signer when CRLs are not asked for, so the CRL alone makes
        // the difference.
        EXPECT_EQ(verify(signature, {.flags = kVerifyChain, .store = store.get()}), kOk);
    }
}

TEST(Verify, SignerMustBeAllowedToSignAsOpensslJudges) {
    const std::string purpose = "unsuitable certificate purpose";
    const struct {
        std::vector<std::string> extensions;
        std::vector<std::string> intermediate;  ///< Of a CA between the root and the signer, if any.
        std::string refusal;
    } cases[] = {
        {{}, {}, ""},
        {{"keyUsage=critical,digitalSignature"}, {}, ""},
        {{"keyUsage=nonRepudiation"}, {}, ""},
        {{"keyUsage=digitalSignature", "extendedKeyUsage=emailProtection"}, {}, ""},
        {{"extendedKeyUsage=serverAuth,emailProtection"}, {}, ""},
        {{"extendedKeyUsage=emailProtection,anyExtendedKeyUsage"}, {}, ""},
        {{"nsCertType=client"}, {}, ""},
        {{"keyUsage=critical,keyEncipherment"}, {}, purpose},
        {{"keyUsage=keyCertSign"}, {}, purpose},
        {{"extendedKeyUsage=serverAuth"}, {}, purpose},
        {{"extendedKeyUsage=codeSigning"}, {}, purpose},
        {{"keyUsage=digitalSignature", "extendedKeyUsage=codeSigning"}, {}, purpose},
        // The library that verifies S/MIME takes no EKU as that of any purpose without the e-mail one.
        {{"extendedKeyUsage=anyExtendedKeyUsage"}, {}, purpose},
        {{"nsCertType=server"}, {}, purpose},
        {{}, {"basicConstraints=critical,CA:true", "extendedKeyUsage=serverAuth"}, purpose},
        {{}, {"basicConstraints=critical,CA:true", "extendedKeyUsage=emailProtection"}, ""},
    };
    const HandlePtr store = storeOf({"ca"});
    for (const auto& [extensions, intermediate, refusal] : cases) {
        SCOPED_TRACE(testing::PrintToString(extensions) + testing::PrintToString(intermediate));
        // Each case has its own directory, so the names "middle" and "signer" can be used again.
        OpensslSigners signers;
        // The intermediate has to exist first, because issuing the signer reads its certificate
        // and key.
        if (!intermediate.empty()) signers.issue("middle", intermediate);
        signers.issue("signer", extensions, intermediate.empty() ? "" : "middle");
        for (const char* command : {"cms", "smime"}) {
            const std::string der = signers.sign(command, "signer", intermediate.empty() ? "" : "middle");
            // The table is held against openssl first. If a library judges a case differently, the
            // test stops here and does not blame the toolkit.
            ASSERT_EQ(signers.verdict(command, der), refusal) << command;
            const HandlePtr signature = decode(kHandlePkcs7, der);
            const int expected = refusal.empty() ? kOk : kKeyUsageNotAllowed;
            EXPECT_EQ(verify(signature, {kVerifyChain, kContent, store.get()}), expected) << command;
            // The store has no CRL, so a suitable signer ends with kNoCrl. An unsuitable one keeps
            // the key usage result, which takes precedence.
            EXPECT_EQ(verify(signature, {kVerifyWithCrls, kContent, store.get()}),
                      refusal.empty() ? kNoCrl : expected)
                << command;
            // Without a chain check the purpose is not looked at, so even a refused signer's
            // signature verifies.
            EXPECT_EQ(verify(signature, {0, kContent, store.get()}), kOk) << command;
        }
    }
}

}  // namespace
}  // namespace vela::test
