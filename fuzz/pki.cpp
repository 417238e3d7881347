/*
 * Issues a small hierarchy of certificates on the first call of `pki()` and gives the same objects
 * on each later call. The root signs the issuer, and the issuer signs the three end certificates
 * and a CRL that lists the revoked one. Root, issuer and CRL then go into the store against which
 * the fuzzers verify.
 */
#include "fuzz/pki.h"

#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include "toolkit/x509/store.h"

namespace vela::fuzz {
namespace {

constexpr int kRsaBits = 1024;

// OpenSSL configuration text. The extensions below refer to these sections by name, as in
// `@policy`, `point` and `dirName:name`, so a section and its references have to be renamed
// together.
constexpr char kSections[] = R"(
[policy]
policyIdentifier = 1.2.3.4
CPS = http://cps
userNotice = @notice
[notice]
explicitText = Notice
organization = Org
noticeNumbers = 1, 200
[point]
fullname = URI:http://crl
reasons = keyCompromise
CRLissuer = DNS:ca
[relative]
relativename = name
[name]
CN = Dir
)";

const test::Extensions kAuthority{"basicConstraints=critical,CA:true", "keyUsage=keyCertSign,cRLSign",
                                  "subjectKeyIdentifier=hash"};

// A value after "DER:" is put into the certificate as raw bytes, while OpenSSL builds the others
// from their text.
const test::Extensions kEveryExtension{
    "subjectKeyIdentifier=hash",
    "authorityKeyIdentifier=keyid,issuer:always",
    "basicConstraints=CA:true,pathlen:3",
    "keyUsage=digitalSignature,decipherOnly",
    "extendedKeyUsage=clientAuth,OCSPSigning",
    "nsCertType=client",
    "crlNumber=DER:020101",
    "subjectAltName=email:a@b,DNS:host,URI:u:1,IP:10.0.0.1,IP:::1,dirName:name,RID:1.2.3,otherName:1.2;UTF8:"
    "x",
    "issuerAltName=DER:300BA3023000A505A1030C0141",
    "certificatePolicies=@policy",
    "crlDistributionPoints=point,relative",
    "authorityInfoAccess=OCSP;URI:http://ocsp,caIssuers;URI:http://ca",
    "1.2.840.113635.100.6.32=ASN1:UTF8String:merchant",
    // The directory attributes: the type of certificate, and the tail of the citizen's number.
    "2.5.29.9=DER:302A3015060760867601640201310A0608608676016403010130110607608676016402333106130436373839",
};

Holder withRsaKey(test::CertOrder order) {
    // `order` points at this local, which lives until the returned Holder has been built.
    const test::Party owner{KeyPtr{EVP_RSA_gen(kRsaBits)}, nullptr};
    order.keyOf = &owner;
    return Holder{order};
}

}  // namespace

Holder::Holder(const test::CertOrder& order) : Party{test::issue(order)}, hCert{handle()} {
    // The wrapped key is a duplicate, so `hKey` and `key` each own an object of their own.
    test::require(wrapPrivateKey(KeyPtr{EVP_PKEY_dup(key.get())}, outPtr(hKey)));
}

// Members are built in the order of their declaration in Pki, whatever the order here. Each takes
// the address of earlier ones, such as `&root` and `&issuer`, so moving a declaration could hand
// over a Holder that does not exist yet.
Pki::Pki()
    : root{withRsaKey({.subject = "CN=Root", .extensions = kAuthority})},
      issuer{withRsaKey({.subject = "CN=Issuer", .issuer = &root, .extensions = kAuthority})},
      rsa{withRsaKey({.subject = "C=TW/O=Org/OU=Unit/CN=王小明/emailAddress=a@b", .issuer = &issuer})},
      ec{{.issuer = &issuer, .extensions = {"keyUsage=digitalSignature,keyAgreement"}}},
      revoked{{.issuer = &issuer, .extensions = kEveryExtension, .sections = kSections, .keyOf = &rsa}},
      crl{test::issueCrl({.issuer = &issuer, .revoked = {{&revoked, CRL_REASON_KEY_COMPROMISE}}})} {
    test::require(
        QXXCrypt_CreateStoreFromText(outPtr(store), (root.pem() + issuer.pem()).c_str(), crl.c_str()));
}

const Pki& pki() {
    static const Pki made;
    return made;
}

}  // namespace vela::fuzz
