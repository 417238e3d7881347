/*
 * Signs and verifies certificates, CRLs, certificate requests and OCSP requests through the method
 * table of their handles, with OpenSSL as the second opinion. Small helpers fetch fixtures as
 * handles, call that table, and re-encode an object so that checks see the bytes a peer would get.
 * The tests go from good signatures to damaged objects, misnamed algorithms, refused keys and
 * hashes, and signing in two steps. A wrong key gives kSignatureInvalid for a certificate, CRL or
 * certificate request, but kSigningFailed for an OCSP request.
 */
#include "toolkit/x509/object_signature.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/ocsp_message.h"
#include "toolkit/x509/request.h"

namespace vela {
namespace {

using test::pki;

int sign(const HandlePtr& object, const HandlePtr& key, int hashId) {
    return object->method->sign(object.get(), key.get(), hashId);
}

int verify(const HandlePtr& object, const HandlePtr& key) {
    return object->method->verify(object.get(), key.get());
}

// The pointer is borrowed, so the handle must outlive its use.
EVP_PKEY* keyOf(const HandlePtr& key) {
    return static_cast<EVP_PKEY*>(key->object);
}

/// The handle's object as a peer would decode it.
template <class Owner, class Decoder>
Owner received(const HandlePtr& handle, Decoder decoder) {
    // Going through DER drops what OpenSSL caches beside the fields, so a signature made over a
    // stale encoding would show up here.
    return decodeDer<Owner>(bytesOf(test::derOf(handle)), decoder);
}

HandlePtr fixtureCrl() {
    return test::decode(kHandleCrl, rig::readFile(pki("ca.crl")), kDecodeText);
}

// The openssl command signs the request with the key it carries, so the handle starts out with a
// valid signature to check or replace.
HandlePtr requestFor(const std::string& name) {
    return test::decode(kHandleCertRequest, test::openssl("req -new -subj /CN=x -key " + pki(name + ".key")),
                        kDecodeText);
}

TEST(ObjectSignature, OpensslVerifiesCertificatesAndCrlsOfEveryAlgorithm) {
    // The nid is what the hash must turn into for that kind of key: kHashDefault with an RSA key
    // has to give SHA-1.
    const struct {
        const char* key;
        int hashId;
        int nid;
    } cases[] = {
        {"rsa", kHashDefault, NID_sha1WithRSAEncryption},  {"rsa", kHashMd5, NID_md5WithRSAEncryption},
        {"rsa", kHashSha224, NID_sha224WithRSAEncryption}, {"rsa", kHashSha384, NID_sha384WithRSAEncryption},
        {"rsa", 0x86, NID_sha512WithRSAEncryption},        {"ec256", kHashSha1, NID_ecdsa_with_SHA1},
        {"ec256", kHashSha256, NID_ecdsa_with_SHA256},     {"ec384", kHashSha512, NID_ecdsa_with_SHA512},
    };
    for (const auto& [name, hashId, nid] : cases) {
        SCOPED_TRACE(OBJ_nid2sn(nid));
        const HandlePtr key = test::privateKey(name);
        const HandlePtr cert = test::certificate("leaf");
        const HandlePtr crl = fixtureCrl();
        for (const HandlePtr* object : {&cert, &crl}) {
            ASSERT_EQ(sign(*object, key, hashId), kOk);
            EXPECT_EQ(verify(*object, test::publicKey(name)), kOk);
        }
        // OpenSSL checks the decoded copy on its own, which catches a mistake that the toolkit's
        // sign and verify might share.
        const auto sentCert = received<CertPtr>(cert, d2i_X509);
        EXPECT_EQ(X509_get_signature_nid(sentCert.get()), nid);
        EXPECT_EQ(X509_verify(sentCert.get(), keyOf(key)), 1);
        const auto sentCrl = received<CrlPtr>(crl, d2i_X509_CRL);
        EXPECT_EQ(X509_CRL_get_signature_nid(sentCrl.get()), nid);
        EXPECT_EQ(X509_CRL_verify(sentCrl.get(), keyOf(key)), 1);
        EXPECT_EQ(verify(test::decode(kHandleCrl, test::derOf(crl)), test::publicKey(name)), kOk);
    }
}

TEST(ObjectSignature, VerifiesOnlyWhatTheKeySigned) {
    const HandlePtr key = test::publicKey("ca");
    const HandlePtr request = requestFor("ca");
    const HandlePtr cert = test::certificate("rsa");
    const HandlePtr crl = fixtureCrl();
    for (const HandlePtr* object : {&request, &cert, &crl}) {
        EXPECT_EQ(verify(*object, key), kOk);
        EXPECT_EQ(verify(*object, test::publicKey("rsa")), kSignatureInvalid);
        // The matching private key is refused as well, since verify wants a handle of a public
        // key; a null key counts as a failed check too.
        EXPECT_EQ(verify(*object, test::privateKey("ca")), kSignatureInvalid);
        EXPECT_EQ(verify(*object, nullptr), kSignatureInvalid);
    }

    const std::string der = test::derOf(cert);
    // The same bytes may occur earlier in the certificate, so the last occurrence is taken to
    // reach the algorithm outside the signed part.
    const std::size_t outerParameter = der.rfind(test::fromHex("0500038201"));
    for (const std::size_t at : {der.find("ming"), outerParameter, der.size() - 1}) {
        std::string damaged = der;
        // Flipping the lowest bit keeps the length, so 'm' (0x6D) becomes 'l' (0x6C) and the
        // certificate still decodes; the refusal has to come from verify.
        damaged[at] ^= 1;
        EXPECT_EQ(verify(test::decode(kHandleCertificate, damaged), key), kSignatureInvalid) << at;
    }
}

// The algorithm stands outside the signed part of a request, so it can be renamed without touching
// the signed bytes. The toolkit must then refuse what OpenSSL refuses.
TEST(ObjectSignature, RequestsSignatureMustBeOfTheKeyThatItsAlgorithmNames) {
    const struct {
        const char* key;
        int algorithm;
        const char* refusal;
    } cases[] = {
        {"rsa", NID_sha256WithRSAEncryption, ""},
        {"rsa", NID_ecdsa_with_SHA256, "wrong public key type"},
        {"rsa", NID_dsa_with_SHA256, "wrong public key type"},
        {"ec256", NID_ecdsa_with_SHA256, ""},
        {"ec256", NID_sha256WithRSAEncryption, "wrong public key type"},
    };
    for (const auto& [name, algorithm, refusal] : cases) {
        SCOPED_TRACE(std::string{name} + " as " + OBJ_nid2sn(algorithm));
        const rig::TempDir dir;
        test::openssl("req -new -subj /CN=x -sha256 -outform DER -key " + pki(std::string{name} + ".key") +
                      " -out " + dir / "request");
        const auto request = decodeDer<RequestPtr>(bytesOf(rig::readFile(dir / "request")), d2i_X509_REQ);
        const X509_ALGOR* named = nullptr;
        X509_REQ_get0_signature(request.get(), nullptr, &named);
        // RSA algorithm identifiers carry a NULL parameter, while ECDSA and DSA with SHA-2 leave
        // it out. Rows that keep the true name therefore rewrite what is already there and must
        // stay valid.
        const int parameter = algorithm == NID_sha256WithRSAEncryption ? V_ASN1_NULL : V_ASN1_UNDEF;
        // The getter hands out a pointer into the request itself, so writing through it renames
        // the algorithm in place.
        ASSERT_EQ(X509_ALGOR_set0(const_cast<X509_ALGOR*>(named), OBJ_nid2obj(algorithm), parameter, nullptr),
                  1);
        Bytes der;
        test::require(encodeDer(request.get(), i2d_X509_REQ, der));
        rig::writeFile(dir / "relabelled", textOf(der));

        EXPECT_EQ(test::opensslRefusal("req -verify -noout -inform DER -in " + dir / "relabelled"), refusal);
        // An empty refusal means that OpenSSL accepted the request; *refusal is then the
        // terminating zero, which selects kOk.
        EXPECT_EQ(verify(test::decode(kHandleCertRequest, textOf(der)), test::publicKey(name)),
                  *refusal ? kSignatureInvalid : kOk);
    }
}

TEST(ObjectSignature, RefusalLeavesTheObjectAsItWas) {
    const HandlePtr cert = test::certificate("leaf");
    const std::string before = test::derOf(cert);
    EXPECT_EQ(sign(cert, test::privateKey("ec256"), kHashMd5), kSigningFailed);
    EXPECT_EQ(sign(cert, test::privateKey("rsa"), 7), kSigningFailed);
    EXPECT_EQ(sign(cert, test::publicKey("rsa"), kHashSha1), kSigningFailed);
    EXPECT_EQ(sign(cert, nullptr, kHashSha1), kSigningFailed);
    // A failed sign must not leave a new algorithm beside the old signature, which comparing the
    // whole encoding would reveal.
    EXPECT_EQ(test::derOf(cert), before);
}

TEST(ObjectSignature, ValueComesWholeFromTheKeysOperations) {
    static constexpr std::uint8_t kEndsInZeros[] = {0xAB, 0x80, 0x00};
    const HandlePtr key = test::privateKey("rsa");
    // The key is pointed at a local copy of its table, so replacing sign leaves the original table
    // as it was.
    QXXCryptKeyOps operations = *key->keyOps;
    key->keyOps = &operations;
    const HandlePtr cert = test::certificate("leaf");

    operations.sign = [](auto, auto, int, int, QXXCryptBlob* out) { return writeBlob(*out, kEndsInZeros); };
    ASSERT_EQ(sign(cert, key, kHashSha256), kOk);
    // Tag 03, length 4, no unused bits, then the three bytes. OpenSSL by default trims the
    // trailing zeros of a BIT STRING, which would give 030307AB80 and so a different signature.
    EXPECT_TRUE(test::derOf(cert).ends_with(test::fromHex("030400AB8000")));

    operations.sign = [](auto, auto, int, int, QXXCryptBlob*) { return kEncryptionFailed; };
    EXPECT_EQ(sign(cert, key, kHashSha256), kSigningFailed);
}

TEST(ObjectSignature, RequestIsSignedInOneStepOrTwo) {
    for (const auto& [name, nid] :
         {std::pair{"rsa", NID_sha384WithRSAEncryption}, {"ec256", NID_ecdsa_with_SHA384}}) {
        const HandlePtr key = test::privateKey(name);
        const HandlePtr request = requestFor(name);
        ASSERT_EQ(sign(request, key, kHashSha1), kOk);
        EXPECT_EQ(X509_REQ_verify(received<RequestPtr>(request, d2i_X509_REQ).get(), keyOf(key)), 1);

        OwnedBlob digest;
        // Taking the hash also settles the algorithm: no other call gives the request kHashSha384,
        // yet the finished one names it. This step must therefore come before the signature is
        // set.
        ASSERT_EQ(qxxCrypt_ASN1_CertRequestGetHash(request.get(), kHashSha384, &digest), kOk);
        OwnedBlob signature;
        test::require(QXXCrypt_PureSign(key.get(), digest.data, digest.length, kHashSha384, &signature));
        ASSERT_EQ(qxxCrypt_ASN1_CertRequestSetSignature(request.get(), 0, signature.data, signature.length),
                  kOk);
        const auto sent = received<RequestPtr>(request, d2i_X509_REQ);
        EXPECT_EQ(X509_REQ_get_signature_nid(sent.get()), nid);
        EXPECT_EQ(X509_REQ_verify(sent.get(), keyOf(key)), 1);
    }
    const HandlePtr request = requestFor("ec256");
    OwnedBlob digest;
    EXPECT_EQ(qxxCrypt_ASN1_CertRequestGetHash(request.get(), kHashMd5, &digest), kSigningFailed);
    EXPECT_EQ(qxxCrypt_ASN1_CertRequestSetSignature(request.get(), 0, nullptr, 0), kSigningFailed);
}

TEST(ObjectSignature, OcspRequest) {
    const rig::TempDir dir;
    test::openssl("ocsp -issuer " + pki("ca.pem") + " -cert " + pki("leaf.pem") + " -signer " +
                  pki("rsa.pem") + " -signkey " + pki("rsa.key") + " -reqout " + dir / "request");
    const std::string der = rig::readFile(dir / "request");
    HandlePtr request;
    test::require(
        qxxCrypt_ASN1_OCSPRequestMethod()->decode(outPtr(request), der.data(), lengthOf(der), 0, nullptr));
    // With no key given, the signer's certificate carried in the request supplies it.
    EXPECT_EQ(verify(request, nullptr), kOk);
    EXPECT_EQ(verify(request, test::publicKey("ca")), kSigningFailed);
    EXPECT_EQ(sign(request, test::privateKey("ec256"), kHashMd5), kSigningFailed);
    EXPECT_EQ(test::derOf(request), der);

    // Signing with a bare key leaves no signer's certificate in the request, so verifying without
    // a key now has nothing to fall back on.
    ASSERT_EQ(sign(request, test::privateKey("ec256"), kHashSha256), kOk);
    EXPECT_EQ(verify(request, test::publicKey("ec256")), kOk);
    EXPECT_EQ(verify(request, nullptr), kOcspNoSignerCert);

    const HandlePtr signer = test::certificate("rsa");
    ASSERT_EQ(signOcspRequest(static_cast<OCSP_REQUEST*>(request->object), static_cast<X509*>(signer->object),
                              test::privateKey("rsa").get(), kHashSha256),
              kOk);
    EXPECT_EQ(test::derOf(request), der) << "PKCS#1 v1.5 gives the same signature each time";

    test::require(wrap(OcspRequestPtr{OCSP_REQUEST_new()}, outPtr(request)));
    EXPECT_EQ(verify(request, nullptr), kOcspNotSigned);
}

}  // namespace
}  // namespace vela
