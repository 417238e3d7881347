/*
 * Runs the OCSP client against a responder on the local machine and checks both the result codes
 * and the bytes that were sent. The fixture issues certificates under the responder's CA, puts
 * that CA in the store, and offers short calls that ask about a holder or send a ready request.
 * Tests steer the responder by choosing its signer, its server certificate or a canned answer, and
 * read back the files it leaves in its folder. The time limit and the trusted roots are settings
 * shared by the whole process, so the fixture resets them after each test. URL parsing is tested
 * at the end without a network.
 */
#include "toolkit/x509/ocsp_client.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "toolkit/core/asn1_method.h"
#include "toolkit/core/coders.h"
#include "toolkit/helpers.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/ocsp_extensions.h"
#include "toolkit/x509/reported_failures.h"
#include "toolkit/x509/responder.h"
#include "toolkit/x509/store.h"
#include "toolkit/x509/test_seams.h"

#ifdef _WIN32
// OpenSSL's headers must come first: these define some of its names.
#include <windows.h>

#include <wincrypt.h>
#undef OCSP_REQUEST
#undef OCSP_RESPONSE
#endif

namespace vela {
namespace {

using namespace std::chrono_literals;
using test::issue;
using test::Party;
using test::require;
using testing::HasSubstr;

const test::Extensions kOcspSigning{"extendedKeyUsage=OCSPSigning"};

class OcspClient : public testing::Test {
protected:
    OcspClient() { require(QXXCrypt_CreateStoreFromText(outPtr(store_), ca_.pem().c_str(), nullptr)); }

    // Tests shorten the limit and set their own roots; without this reset the next test in the
    // process would inherit both.
    ~OcspClient() override {
        setOcspTimeLimit(kOcspTimeLimit);
        setOcspTrustedRoots(nullptr);
    }

    // The two leading nulls are the certificate and key for signing the request, so this one goes
    // out unsigned. A null responder leaves the client to find the signer itself, and raw, if
    // given, receives the response as Base64.
    int ask(const Party& holder, const std::string& url, const HandlePtr& responder = nullptr,
            QXXCryptBlob* raw = nullptr) {
        return QXXCrypt_OCSPVerifyCert(nullptr, nullptr, holder.handle().get(), store_.get(), responder.get(),
                                       url.c_str(), 0, raw);
    }

    int askAt(const std::string& url) { return ask(good_, url); }
    int ask() { return askAt(responder_.url()); }

    /// The URL at which the responder gives this whole answer.
    std::string canned(const std::string& answer) {
        // There is one such file, so a later call replaces the answer behind a URL that was handed
        // out earlier.
        rig::writeFile(responder_.folder / "canned", answer);
        return responder_.url("/canned");
    }

    HandlePtr newRequest(const Party& holder) {
        HandlePtr request;
        require(QXXCrypt_CreateOCSPRequest(nullptr, holder.handle().get(), store_.get(), "-", 0,
                                           outPtr(request)));
        return request;
    }

    // No store is passed on this path, so the certificates needed to judge the signer must come
    // with the response.
    int send(const HandlePtr& request, const std::string& url, HandlePtr& response) {
        return QXXCrypt_OCSPVerifyCertByOCSPReq(request.get(), nullptr, nullptr, nullptr, url.c_str(), 0,
                                                outPtr(response));
    }

    std::string lastRequest() { return rig::readFile(responder_.folder / "request"); }
    // The body starts four characters after the start of the blank line that ends the head.
    std::string lastRequestBody() { return lastRequest().substr(lastRequest().find("\r\n\r\n") + 4); }

    bool clientHangsUp() {
        for (int i = 0; i < 500; ++i) {
            // remove returns true only if the file was there, and it clears the mark, so the next
            // call waits for a new one. 500 rounds of 20 ms give the client about ten seconds.
            if (std::filesystem::remove(responder_.folder / "hung-up")) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    Party serverFor(const std::string& altName, const std::string& notAfter = "20991231235959Z") {
        return issue({.issuer = &ca_, .extensions = {"subjectAltName=" + altName}, .notAfter = notAfter});
    }

    // The scheme is in capitals, so these calls also need it to be matched without regard to case.
    int askSecurely(const std::string& host) { return askAt("HTTPS://" + host + ':' + responder_.httpsPort); }

    // The order of these members matters: ca_ refers into responder_, good_ is enrolled by it, and
    // the constructor's body fills store_ from ca_.
    test::Responder responder_;
    const Party& ca_ = responder_.ca;
    const Party good_ = responder_.enrol();
    HandlePtr store_;
};

TEST_F(OcspClient, ReportsTheStatus) {
    EXPECT_EQ(ask(), kOk);
    // Issued by the same CA but not enrolled, so the responder has no record of this certificate.
    EXPECT_EQ(ask(issue({.issuer = &ca_}), responder_.url()), kOcspStatusUnknown);
    // The result is 5020 plus the CRL reason code: keyCompromise is 1 and gives 5021,
    // removeFromCRL is 8 and gives 5028. A missing reason counts as unspecified, which is 0.
    const std::pair<std::string, int> revocations[] = {
        {"", 5020}, {",unspecified", 5020}, {",keyCompromise", 5021}, {",removeFromCRL", 5028}};
    for (const auto& [reason, result] : revocations)
        EXPECT_EQ(ask(responder_.enrol("220101000000Z" + reason), responder_.url()), result) << reason;

    // Its issuer is not in the store, and without the issuer's name and key the question cannot be
    // put.
    EXPECT_EQ(ask(issue({.subject = "CN=Stranger"}), responder_.url()), kIssuerNotFound);
    EXPECT_EQ(askAt(""), kBadArgument);
}

TEST_F(OcspClient, PostsWhatOpensslWouldWithAFreshNonce) {
    ASSERT_EQ(askAt(responder_.url("/a/b?c")), kOk);
    const std::string body = lastRequestBody();
    EXPECT_EQ(lastRequest(), "POST /a/b?c HTTP/1.0\r\nHost: 127.0.0.1:" + responder_.httpPort +
                                 "\r\nContent-Type: application/ocsp-request\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);

    rig::writeFile(responder_.folder / "good.pem", good_.pem());
    test::openssl("ocsp -issuer " + responder_.folder / "ca.pem" + " -cert " +
                  responder_.folder / "good.pem" + " -reqout " + responder_.folder / "expected");
    const std::string expected = rig::readFile(responder_.folder / "expected");
    ASSERT_EQ(body.size(), expected.size());
    // The nonce is the last thing in an unsigned request and is 16 bytes long, so the two requests
    // must agree up to there.
    EXPECT_EQ(body.substr(0, body.size() - 16), expected.substr(0, body.size() - 16));
    ASSERT_EQ(ask(), kOk);
    // The same question again must differ in its bytes, which shows that the nonce is new.
    EXPECT_NE(lastRequestBody(), body);
}

TEST_F(OcspClient, SignsTheRequest) {
    const auto askSigned = [&](const HandlePtr& key) {
        return QXXCrypt_OCSPVerifyCert(test::certificate("rsa").get(), key.get(), good_.handle().get(),
                                       store_.get(), nullptr, responder_.url().c_str(), 0, nullptr);
    };
    ASSERT_EQ(askSigned(test::privateKey("rsa")), kOk);
    const std::string body = lastRequestBody();
    HandlePtr handle;
    require(
        qxxCrypt_ASN1_OCSPRequestMethod()->decode(outPtr(handle), body.data(), lengthOf(body), 0, nullptr));
    // Verifying without a key works only if the signer's certificate travelled with the request.
    EXPECT_EQ(handle->method->verify(handle.get(), nullptr), kOk);
    EXPECT_THAT(test::throughOpenssl("ocsp -reqin - -req_text", body),
                AllOf(HasSubstr("sha1WithRSAEncryption"), HasSubstr("ming@example.com")));
    EXPECT_EQ(askSigned(test::publicKey("rsa")), kWrongHandleType);
}

TEST_F(OcspClient, TrustsOnlyTheIssuerAndItsDelegates) {
    // Bears the CA's name but has a key of its own, so a client that matched signers by name alone
    // would accept it.
    const Party impostor = issue({.subject = "CN=Status CA"});
    const auto delegate = [](const Party& issuer, const test::Extensions& extensions,
                             const std::string& notAfter = "20991231235959Z") {
        return issue(
            {.subject = "CN=Responder", .issuer = &issuer, .extensions = extensions, .notAfter = notAfter});
    };
    // The options go to the responder, where -resp_no_certs leaves the certificates out of the
    // response. The CA is still found through the store, but a delegate's certificate has to be
    // carried. 5411 stands for a signer that was not found or not accepted, while kSigningFailed
    // means that the signer was accepted and its signature did not hold.
    const struct {
        const char* what;
        Party signer;
        const char* options;
        int result;
    } cases[] = {
        {"the issuer, from the store", ca_, "-resp_no_certs", kOk},
        {"the issuer, by its key", ca_, "-resp_no_certs -resp_key_id", kOk},
        {"a delegate", delegate(ca_, kOcspSigning), "", kOk},
        {"a delegate that is not carried", delegate(ca_, kOcspSigning), "-resp_no_certs", 5411},
        {"an expired delegate", delegate(ca_, kOcspSigning, "210101000000Z"), "", 5411},
        {"the holder", good_, "", 5411},
        {"another purpose", delegate(ca_, {"extendedKeyUsage=serverAuth"}), "", 5411},
        {"the issuer's name on another key", impostor, "", 5411},
        {"a delegate of that one", delegate(impostor, kOcspSigning), "", 5411},
        {"a broken signature", ca_, "-badsig", kSigningFailed},
    };
    for (const auto& [what, signer, options, result] : cases) {
        responder_.signAs(signer, options);
        EXPECT_EQ(ask(), result) << what;
    }
}

// The responder replaces the algorithm's name after signing, and OpenSSL is asked about the same
// bytes, so both must agree on which names fit the key.
TEST_F(OcspClient, SignatureMustBeOfTheKeyThatItsAlgorithmNames) {
    constexpr char kRsa[] = "300D06092A864886F70D01010B0500";  // sha256WithRSAEncryption
    constexpr char kEcdsa[] = "300A06082A8648CE3D040302";      // ecdsa-with-SHA256
    constexpr char kDsa[] = "300B0609608648016503040302";      // dsa-with-SHA256
    const HandlePtr fixtureKey = test::privateKey("rsa");
    auto* const rsaKey = static_cast<EVP_PKEY*>(fixtureKey->object);
    // KeyPtr releases a reference when it goes, and the fixture's handle holds its own, so a
    // second one is needed to avoid freeing the key twice.
    ASSERT_EQ(EVP_PKEY_up_ref(rsaKey), 1);
    // A key without a certificate, which serves only as the source for keyOf below.
    const Party rsa{KeyPtr{rsaKey}, nullptr};
    const Party delegate =
        issue({.subject = "CN=Responder", .issuer = &ca_, .extensions = kOcspSigning, .keyOf = &rsa});
    const struct {
        const char* what;
        const Party& signer;
        const char* options;
        const char* algorithm;
        const char* refusal;
        int result;
    } cases[] = {
        {"ECDSA, named so", ca_, "-resp_no_certs", kEcdsa, "", kOk},
        {"ECDSA, named RSA", ca_, "-resp_no_certs", kRsa, "wrong public key type", kSigningFailed},
        {"RSA, named so", delegate, "", kRsa, "", kOk},
        {"RSA, named ECDSA", delegate, "", kEcdsa, "wrong public key type", kSigningFailed},
        {"RSA, named DSA", delegate, "", kDsa, "wrong public key type", kSigningFailed},
    };
    for (const auto& [what, signer, options, algorithm, refusal, result] : cases) {
        // Signing with SHA-256 makes the digest match the names in the table, so a refusal comes
        // from the kind of key and not from the hash.
        responder_.signAs(signer, std::string{options} + " -rmd sha256");
        rig::writeFile(responder_.folder / "algorithm", test::fromHex(algorithm));
        EXPECT_EQ(ask(good_, responder_.url("/relabelled")), result) << what;
        // The responder leaves relabelled.der behind when it answers, so the question above must
        // come first.
        EXPECT_EQ(test::opensslRefusal("ocsp -respin " + responder_.folder / "relabelled.der" + " -CAfile " +
                                       responder_.folder / "ca.pem" + " -VAfile " +
                                       responder_.folder / "signer.pem"),
                  refusal)
            << what;
        // Naming the signer outright must not skip the check of the algorithm.
        EXPECT_EQ(ask(good_, responder_.url("/relabelled"), signer.handle()), result) << what;
    }
}

TEST_F(OcspClient, AGivenResponderIsTheOnlySigner) {
    const Party outsider = issue({.subject = "CN=Outsider"});
    // The CA signed this response and would normally be accepted, but a given responder replaces
    // the usual search for a signer.
    EXPECT_EQ(ask(good_, responder_.url(), outsider.handle()), kSigningFailed);
    responder_.signAs(outsider, "-resp_no_certs");
    EXPECT_EQ(ask(good_, responder_.url(), outsider.handle()), kOk);
    // The same key under another name: the signature would verify, but the name in the response is
    // not this certificate's.
    const Party renamed = issue({.subject = "CN=Renamed", .keyOf = &outsider});
    EXPECT_EQ(ask(good_, responder_.url(), renamed.handle()), kOcspResponderNameDiffers);
}

TEST_F(OcspClient, HandsOutALongAnswerWholeAndRefusesItsReplay) {
    // Twelve extra certificates push the response beyond 2048 bytes, so it has to be put together
    // from more than a small buffer.
    responder_.signAs(ca_, "", std::vector(12, good_));
    OwnedBlob raw;
    ASSERT_EQ(ask(good_, responder_.url(), nullptr, &raw), kOk);
    const std::string response = rig::readFile(responder_.folder / "response.der");
    EXPECT_GT(response.size(), 2048U);
    EXPECT_EQ(raw.text(), test::throughOpenssl("base64 -A", response));

    OwnedBlob again;
    // The old response answers an earlier nonce and is refused, yet the caller still receives its
    // text.
    EXPECT_EQ(ask(good_, canned("HTTP/1.0 200 OK\r\n\r\n" + response), nullptr, &again), kOcspBadNonce);
    EXPECT_EQ(again.text(), raw.text());
}

TEST_F(OcspClient, SendsAGivenRequest) {
    const HandlePtr request = newRequest(good_);
    HandlePtr response;
    ASSERT_EQ(send(request, responder_.url(), response), kOk);
    EXPECT_EQ(lastRequestBody(), test::derOf(request));
    HandlePtr caKey;
    require(wrapPublicKeyOf(ca_.cert.get(), outPtr(caKey)));
    EXPECT_EQ(QXXCrypt_VerifyObject(response.get(), caKey.get()), kOk);
    EXPECT_EQ(QXXCrypt_VerifyObject(response.get(), test::publicKey("ec256").get()), kSigningFailed);
    EXPECT_EQ(response->method->verify(response.get(), nullptr), kOk);

    // An empty head is enough for the client, which looks for the blank line and takes what
    // follows as the response.
    const std::string replay = canned("\r\n\r\n" + test::derOf(response));
    EXPECT_EQ(send(newRequest(good_), replay, response), kOcspBadNonce);
    EXPECT_TRUE(response);
    // The nonce is the request's first extension. Deleting it hands ownership to the caller, hence
    // the free; with no nonce to compare, the same replay is then accepted.
    X509_EXTENSION_free(OCSP_REQUEST_delete_ext(static_cast<OCSP_REQUEST*>(request->object), 0));
    EXPECT_EQ(send(request, replay, response), kOk);
    EXPECT_EQ(send(request, canned("\r\n\r\n" + test::fromHex("30030A0103")), response), kOcspTryLater);
    // A refusal carries nothing to hand out, so the handle from the call before is cleared. After
    // a bad nonce it was still filled.
    EXPECT_FALSE(response);

    const Party delegate = issue({.issuer = &ca_, .extensions = kOcspSigning});
    responder_.signAs(delegate);
    // The delegate's certificate alone does not lead to a known issuer, because this call has no
    // store; adding the CA's certificate to the response closes the gap.
    EXPECT_EQ(send(newRequest(good_), responder_.url(), response), kOcspNoSignerCert);
    responder_.signAs(delegate, "", {ca_});
    EXPECT_EQ(send(newRequest(good_), responder_.url(), response), kOk);
}

TEST_F(OcspClient, RequestExtensions) {
    test::ReportedFailures failures;
    const HandlePtr request = newRequest(good_);
    const auto read = [&](auto getter, const char* name) {
        OwnedBlob value;
        // Starts at -1, a value the getters do not report for an extension they find, so an
        // untouched output can be told from 0 or 1.
        int critical = -1;
        const int result = getter(request.get(), name, 0, &value, &critical);
        return std::tuple{result, std::string{value.text()}, critical};
    };
    // The identifier has not been used yet in this test, and looking it up fails outright; after
    // the additions below, lookups by identifier succeed.
    EXPECT_EQ(std::get<0>(read(QXXCrypt_OCSPReqGetSingleReqExtensionByOID, "1.2.3")), kCallFailed);
    // An identifier may be new, used before, or known to OpenSSL.
    for (const char* oid : {"1.2.3", "1.2.3", "1.2.4", "2.5.29.14"}) {
        EXPECT_EQ(QXXCrypt_OCSPReqAddReqExtensionByOID(request.get(), oid, oid, 0), kOk);
        EXPECT_EQ(QXXCrypt_OCSPReqAddSingleReqExtensionByOID(request.get(), oid, "single", 1), kOk);
    }
    EXPECT_EQ(failures.take(), "");
    EXPECT_EQ(QXXCrypt_OCSPReqAddReqExtensionByOID(request.get(), "keyUsage", "", 0), kCallFailed);
    EXPECT_EQ(failures.take(), "fail when OBJ_create invalid oid");

    using testing::FieldsAre;
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetReqExtensionByOID, "1.2.4"), FieldsAre(kOk, "1.2.4", 0));
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetSingleReqExtensionByOID, "1.2.4"), FieldsAre(kOk, "single", 1));
    // The value is a DER octet string: tag 04, length 0x10, then 16 bytes of nonce, 18 in all.
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetReqExtension, "OCSP Nonce"),
                FieldsAre(kOk, AllOf(testing::StartsWith("\x04\x10"), testing::SizeIs(18)), 0));
    // The two getters differ on an absent extension: by name the result is kOk with an empty
    // value, by identifier it is kNotFound.
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetReqExtension, "1.2.5"), FieldsAre(kOk, "", -1));
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetReqExtensionByOID, "1.2.5"), FieldsAre(kNotFound, "", -1));
    EXPECT_THAT(read(QXXCrypt_OCSPReqGetReqExtension, "no such"), FieldsAre(kBadArgument, "", -1));
    EXPECT_THAT(test::throughOpenssl("ocsp -reqin - -req_text", test::derOf(request)),
                testing::ContainsRegex("Single Extensions:\n *1.2.3: critical\n *single"));
}

TEST_F(OcspClient, BrokenPeers) {
    EXPECT_EQ(askAt("http://:" + responder_.httpPort), kHostNotFound);
    EXPECT_EQ(askAt("no..such.invalid"), kHostNotFound);
    EXPECT_EQ(askAt("localhost:" + responder_.refusingPort), kConnectFailed);
#ifndef _WIN32  // Under Wine a reset may read as an orderly close.
    EXPECT_EQ(askAt(responder_.url("/reset")), kReceiveFailed);
#endif
    EXPECT_EQ(askAt(canned("HTTP/1.0 200 OK\r\n")), kCallFailed);
    // The HTTP status is not what fails here: the body is empty, so there is no response to
    // decode.
    EXPECT_EQ(askAt(canned("HTTP/1.0 404 Not Found\r\n\r\n")), kOcspUndecodable);
    // A space or line break in the path would alter the head of the request, so such a URL is
    // refused.
    EXPECT_EQ(askAt(responder_.url("/ HTTP/1.0\r\nX: y")), kBadArgument);
}

TEST_F(OcspClient, GivesUpOnAnAnswerThatDoesNotEnd) {
    const auto start = std::chrono::steady_clock::now();
    // This runs under the default limit, and the last check requires the whole test to finish
    // sooner, so something other than the clock must stop the reading.
    EXPECT_EQ(askAt(responder_.url("/endless")), kReceiveFailed);
    EXPECT_TRUE(clientHangsUp());

    setOcspTimeLimit(500ms);
    // The limit has to cover the exchange as a whole: a limit on each read would not run out
    // against a peer that keeps sending small pieces.
    for (const char* path : {"/silent", "/dripping"}) {
        EXPECT_EQ(askAt(responder_.url(path)), kReceiveFailed) << path;
        EXPECT_TRUE(clientHangsUp()) << path;
    }
    require(setOcspTrustedRoots(ca_.pem().c_str()));
    // Here the wait falls in the TLS handshake, which must obey the same limit.
    EXPECT_EQ(askAt("https://localhost:" + responder_.mutePort), kReceiveFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kOcspTimeLimit);
}

TEST_F(OcspClient, SendsInPiecesAndGivesUpOnAPeerThatDoesNotRead) {
    const HandlePtr request = newRequest(good_);
    // 16 << 20 is 16 MiB, more than a socket usually takes at once, so the client has to go on
    // after partial writes.
    require(
        QXXCrypt_OCSPReqAddReqExtensionByOID(request.get(), "1.2.3", std::string(16 << 20, 'x').c_str(), 0));
    HandlePtr response;
    EXPECT_EQ(send(request, canned("\r\n\r\n"), response), kOcspUndecodable);
    EXPECT_TRUE(lastRequest().ends_with(test::derOf(request)));
    setOcspTimeLimit(500ms);
    // Winsock may take the whole request into its own buffer.
    EXPECT_THAT(send(request, "localhost:" + responder_.mutePort, response),
                testing::AnyOf(kSendFailed, kReceiveFailed));
}

TEST_F(OcspClient, HttpsChecksTheServersChainAndName) {
    require(setOcspTrustedRoots(ca_.pem().c_str()));
    // A failed call must keep the roots set before it, since the next connection still succeeds
    // with them.
    EXPECT_EQ(setOcspTrustedRoots("no certificate"), kNotCertificate);
    responder_.serveAs(serverFor("DNS:localhost"));
    EXPECT_EQ(askSecurely("localhost"), kOk);
    EXPECT_EQ(askSecurely("127.0.0.1"), kConnectFailed);
    // An address is matched against the IP entries of the certificate and a host name against the
    // DNS entries, so the results swap.
    responder_.serveAs(serverFor("IP:127.0.0.1,DNS:other.example"));
    EXPECT_EQ(askSecurely("127.0.0.1"), kOk);
    EXPECT_EQ(askSecurely("localhost"), kConnectFailed);
    responder_.serveAs(serverFor("DNS:localhost", "210101000000Z"));
    EXPECT_EQ(askSecurely("localhost"), kConnectFailed);
    // The name fits, but the certificate does not lead to the CA, so the chain alone decides.
    responder_.serveAs(issue({.extensions = {"subjectAltName=DNS:localhost"}}));
    EXPECT_EQ(askSecurely("localhost"), kConnectFailed);
}

TEST_F(OcspClient, HttpsTrustsTheWindowsRootsUnlessOthersAreSet) {
    responder_.serveAs(serverFor("DNS:localhost"));
    EXPECT_EQ(askSecurely("localhost"), kConnectFailed);
#ifdef _WIN32
    const std::string der = test::derOf(ca_.handle());
    HCERTSTORE roots =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    const CERT_CONTEXT* added = nullptr;
    ASSERT_TRUE(CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, bytesOf(der).data(), lengthOf(der),
                                                 CERT_STORE_ADD_ALWAYS, &added));
    // Writes the change through to the registry, so that a store opened by the client can see it.
    CertControlStore(roots, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    // An ASSERT from here on would return before the clean-up and leave the CA among the user's
    // trusted roots.
    EXPECT_EQ(askSecurely("localhost"), kOk);
    // Roots that are set replace the Windows ones instead of adding to them, so the CA just added
    // no longer counts.
    EXPECT_EQ(setOcspTrustedRoots(rig::readFile(test::pki("ca.pem")).c_str()), kOk);
    EXPECT_EQ(askSecurely("localhost"), kConnectFailed);
    CertDeleteCertificateFromStore(added);
    CertCloseStore(roots, 0);
#endif
}

TEST(OcspUrl, Forms) {
    // The port defaults to 443 with TLS and 80 without, and the path to a slash. A colon after the
    // first slash belongs to the path, and 65535 is the highest port accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"HTTPS://host", "tls host 443 /"},
        {"http://host:8080", "host 8080 /"},
        {"host/a:1/b", "host 80 /a:1/b"},
        {"https://host:65535/?q", "tls host 65535 /?q"},
        {"host:65536", "5005"},
        {"host:/", "5005"},
        {"host:-1", "5005"},
        {"ftp://host", "5005"},
        {"host\n", "5005"},
        {"host/\x7F", "5005"},
        {"host/a b", "5005"},
    };
    for (const auto& [text, expected] : cases) {
        ResponderUrl url;
        const int result = qxxCrypt_ParseURL(text, url);
        const std::string parts =
            (url.isSecure ? "tls " : "") + url.host + ' ' + std::to_string(url.port) + ' ' + url.path;
        // The table holds either the parsed parts or the error code as text; the parts count only
        // when parsing succeeded.
        EXPECT_EQ(result == kOk ? parts : std::to_string(result), expected) << text;
    }
}

}  // namespace
}  // namespace vela
