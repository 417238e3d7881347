// Certificates, their extensions, CRLs and requests.
#include <openssl/x509v3.h>

#include <algorithm>

#include "fuzz/pki.h"
#include "fuzz/results.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/subject_flags.h"
#include "toolkit/text/national_attributes.h"
#include "toolkit/x509/cert_extensions.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/chain.h"
#include "toolkit/x509/chain_verification.h"
#include "toolkit/x509/crl_entries.h"
#include "toolkit/x509/crl_fields.h"
#include "toolkit/x509/extension_list.h"
#include "toolkit/x509/extension_text.h"
#include "toolkit/x509/request.h"
#include "toolkit/x509/request_builder.h"
#include "toolkit/x509/revocation.h"
#include "toolkit/x509/store.h"
#include "toolkit/x509/validation.h"

namespace vela::fuzz {
namespace {

// Reads every byte that the list points to, and recurses into nested lists, so that a wrong
// pointer or length shows up as a bad read under a sanitizer.
void touchList(const QXXCryptAttrList& list) {
    touch(bytesOf(list.value.data, list.value.length));
    for (const QXXCryptAttrItem& item : std::span(list.items, list.count)) {
        touch(bytesOf(textOf(item.name)));
        touch(bytesOf(item.value.data, item.value.length));
        touchList(item.list);
    }
}

// The results are dropped, since a mutated certificate may rightly make any of these calls fail.
// What counts is that the calls and the reading of their output stay within memory.
void readFields(const QXXCryptHandle* hCert) {
    for (const int flags : {0, kSubjectCommonName, kSubjectEmail, kSubjectUnit})
        textFrom(QXXCrypt_CertGetSubject, hCert, flags);
    textFrom(QXXCrypt_CertGetIssuer, hCert, 0);
    textFrom(QXXCrypt_CertGetSignatureAlgorithm, hCert, 0);
    blobFrom(QXXCrypt_CertGetSerialNumber, hCert, 0);
    blobFrom(QXXCrypt_CertGetDigest, hCert, 0);
    handleFrom(QXXCrypt_CertGetPublicKey, hCert);
    char time[kTimeTextSize];
    QXXCrypt_CertGetNotBefore(hCert, 0, time);
    QXXCrypt_CertGetNotAfter(hCert, 0, time);
    char version[kVersionTextSize];
    QXXCrypt_CertGetVersion(hCert, 0, version);
    int bits = 0;
    QXXCrypt_CertGetKeyUsage(hCert, &bits);
    QXXCrypt_ValidateCertificateEx(hCert, "SN!=01\nCN=Test", "CN=Issuer", kValidateTime | kMatchPrefix);
}

void readExtensions(const QXXCryptHandle* hCert, const X509* cert) {
    for (X509_EXTENSION* extension : itemsOf<X509_EXTENSION>(X509_get0_extensions(cert))) {
        // Names come from the certificate itself, so the lookups ask for extensions that are
        // present instead of guessing at them.
        const std::string name = oidShortName(X509_EXTENSION_get_object(extension));
        QXXCryptAttrList list;
        QXXCrypt_CertGetExtension(hCert, name.c_str(), 0, &list, nullptr);
        // Must come before the list is freed, as it follows the pointers in it.
        touchList(list);
        qxxCrypt_FreeAttrList(&list);
        blobFrom(QXXCrypt_CertGetUnknownExtension, hCert, name.c_str(), 0);
    }
    // Counts through the kinds by number, so a kind added outside these two ends is not exercised.
    for (int kind = kKindCrlLocation; kind <= kKindMerchantId; ++kind)
        textFrom(qxxCrypt_CertGetExtensionText, hCert, kind);
    blobFrom(QXXCrypt_CertGetSubjectDirectoryAttrs, hCert, "2.16.886.1.100.2.51", 0);
}

/// The first element inside: what the issuer has signed.
std::string_view signedPartOf(std::string_view der) {
    // The first step, with skip 0, enters the outer sequence; the second, with skip 1, passes over
    // the first element inside. For 30 05 30 01 41 05 00 the cursor goes to offset 2 and then 5,
    // which gives 30 01 41, header included.
    const std::uint8_t* cursor = bytesOf(der).data();
    int length = 0;
    test::require(qxxCrypt_DERStep(&cursor, lengthOf(der), V_ASN1_SEQUENCE, 0, &length));
    const std::uint8_t* const start = cursor;
    test::require(qxxCrypt_DERStep(&cursor, length, V_ASN1_SEQUENCE, 1, &length));
    return textOf({start, cursor});
}

// Looks for the signed part of a seed anywhere in the input. The whole encoding is not compared,
// as bytes outside the signed part may differ. Every seed has to be a sequence that begins with a
// sequence, or signedPartOf stops the run.
bool isGenuine(std::string_view der) {
    return std::ranges::any_of(
        seeds(), [&](const std::string& seed) { return der.find(signedPartOf(seed)) != der.npos; });
}

void readCertificate(const HandlePtr& handle) {
    const auto* cert = static_cast<X509*>(handle->object);
    readFields(handle.get());
    readExtensions(handle.get(), cert);
    int type = 0;
    velaCertGetCertType(asText(handle).c_str(), 0, &type);

    handleFrom(QXXCrypt_GetCertIssuer, handle.get(), pki().store.get());
    // A failed verification is no finding. A successful one must be for something that the test
    // issuers signed, as a mutation cannot forge a signature.
    if (QXXCrypt_VerifyCertChain(handle.get(), pki().store.get(), kVerifyWithCrls, 0) == kOk) {
        check(isGenuine(test::derOf(handle)));
        // The revoked certificate is a seed too, so isGenuine accepts it; this check demands that
        // the CRLs keep it out.
        check(ASN1_INTEGER_cmp(X509_get0_serialNumber(cert),
                               X509_get0_serialNumber(pki().revoked.cert.get())) != 0);
    }
}

void readCrl(const HandlePtr& handle) {
    auto* crl = static_cast<X509_CRL*>(handle->object);
    crlCovers(crl, pki().revoked.cert.get());
    checkAgainstCrl(crl, pki().issuer.cert.get(), pki().revoked.cert.get(), {});
    textFrom(QXXCrypt_CRLGetIssuer, handle.get(), 0);
    char time[kTimeTextSize];
    QXXCrypt_CRLGetNextUpdate(handle.get(), time, 0);
    OwnedBlob serial;
    int reason = 0;
    QXXCrypt_CRLGetRevokedInfo(handle.get(), 0, &serial, time, &reason);
    QXXCrypt_CRLGetCertRevoked(handle.get(), pki().revoked.hCert.get(), time, &reason);

    const std::string der = test::derOf(handle);
    // A new store for each input: a CRL added to the shared one would change how later
    // certificates verify, and a finding could not be repeated from its input alone.
    HandlePtr store;
    test::require(QXXCrypt_CreateStoreFromText(outPtr(store), pki().issuer.pem().c_str(), nullptr));
    if (QXXCrypt_AddCRLToStore(store.get(), handle.get()) == kOk) check(isGenuine(der));
}

void readRequest(const HandlePtr& handle) {
    textFrom(QXXCrypt_CertReqGetSubject, handle.get(), 0);
    // Checks the request against the key that it carries itself. The temporary handle of that key
    // lives until the whole expression ends, so the pointer stays valid during the call.
    handle->method->verify(handle.get(), handleFrom(QXXCrypt_CertReqGetPublicKey, handle.get()).get());
    blobFrom(qxxCrypt_ASN1_CertRequestGetHash, handle.get(), 0);
    asText(handle);
}

std::string request() {
    // Takes the subject and public key from the EC certificate and signs with the matching key, so
    // the seed is a request whose own signature verifies.
    const RequestPtr made{X509_to_X509_REQ(pki().ec.cert.get(), pki().ec.key.get(), EVP_sha256())};
    return encoded(made.get(), i2d_X509_REQ);
}

}  // namespace

Corpus prepare() {
    // A CRL for one distribution point, "http://crl".
    const std::string partial =
        test::issueCrl({.issuer = &pki().issuer,
                        .extensions = {"issuingDistributionPoint=DER:3010A00EA00C860A687474703A2F2F63726C"}});
    Corpus corpus{{request()}};
    // The CRLs are issued as text; they are decoded and written as DER, the form that signedPartOf
    // and the mutator step through.
    for (const std::string& crl : {pki().crl, partial})
        corpus.seeds.push_back(test::derOf(decoded(kHandleCrl, crl, kDecodeText)));
    for (const Holder* holder : {&pki().root, &pki().issuer, &pki().rsa, &pki().ec, &pki().revoked})
        corpus.seeds.push_back(test::derOf(holder->hCert));
    return corpus;
}

// The same bytes are tried as all three kinds, so one corpus serves them all. A failed decoding
// gives an empty handle and skips that reader.
void exercise(std::string_view input) {
    if (const HandlePtr cert = decoded(kHandleCertificate, input)) readCertificate(cert);
    if (const HandlePtr crl = decoded(kHandleCrl, input)) readCrl(crl);
    if (const HandlePtr request = decoded(kHandleCertRequest, input)) readRequest(request);
}

}  // namespace vela::fuzz
