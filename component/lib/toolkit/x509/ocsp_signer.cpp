#include "toolkit/x509/ocsp_signer.h"

#include <openssl/x509v3.h>

#include <algorithm>

#include "toolkit/core/asn1_values.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

struct CertIdParts {
    ASN1_OBJECT* hashAlgorithm = nullptr;
    ASN1_OCTET_STRING* nameHash = nullptr;
    ASN1_OCTET_STRING* keyHash = nullptr;
    ASN1_INTEGER* serial = nullptr;
};

CertIdParts partsOf(const OCSP_CERTID* id) {
    CertIdParts parts;
    OCSP_id_get0_info(&parts.nameHash, &parts.hashAlgorithm, &parts.keyHash, &parts.serial,
                      const_cast<OCSP_CERTID*>(id));
    return parts;
}

bool isIssuerOf(const OCSP_CERTID* id, const X509* cert) {
    const HashAlgorithm* hash = hashByNid(OBJ_obj2nid(partsOf(id).hashAlgorithm));
    if (!hash) return false;
    const OcspCertIdPtr own{OCSP_cert_to_id(hash->digest(), nullptr, cert)};
    return own && OCSP_id_issuer_cmp(own.get(), id) == 0;
}

/// A CertID does not cover the key's parameters. With a curve of their own making, anyone can have a private
/// key for the issuer's public point.
bool spellsOutKeyParameters(const X509* cert) {
    X509_ALGOR* algorithm = nullptr;
    X509_PUBKEY_get0_param(nullptr, nullptr, nullptr, &algorithm, X509_get_X509_PUBKEY(cert));
    return algorithm->parameter && algorithm->parameter->type == V_ASN1_SEQUENCE;
}

X509* findIssuer(const OCSP_BASICRESP* basic, const OCSP_CERTID* id) {
    for (X509* cert : itemsOf<X509>(OCSP_resp_get0_certs(basic))) {
        if (!spellsOutKeyParameters(cert) && isIssuerOf(id, cert)) return cert;
    }
    return nullptr;
}

bool isDelegateOf(X509* issuer, X509* signer) {
    // Without the extension, OpenSSL reports every purpose.
    const bool hasPurpose = (X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) &&
                            (X509_get_extended_key_usage(signer) & XKU_OCSP_SIGN);
    return hasPurpose && qxxCrypt_CheckValidity(signer, kTimeNow) == kOk &&
           X509_NAME_cmp(X509_get_issuer_name(signer), X509_get_subject_name(issuer)) == 0 &&
           X509_verify(signer, X509_get0_pubkey(issuer)) == 1;
}

bool maySpeakFor(OCSP_BASICRESP* basic, X509* signer, const OcspSubject& subject) {
    if (!subject.id) {
        const auto singles = singleResponsesOf(basic);
        return !singles.empty() && std::ranges::all_of(singles, [&](const OCSP_SINGLERESP* single) {
            return maySpeakFor(basic, signer, {OCSP_SINGLERESP_get0_id(single)});
        });
    }
    X509* issuer = subject.issuer ? subject.issuer : findIssuer(basic, subject.id);
    return issuer && (signer == issuer || isDelegateOf(issuer, signer));
}

int verifySignature(const OCSP_BASICRESP* basic, const QXXCryptHandle* hPubKey) {
    const SignedParts parts = signedPartsOf(basic, ASN1_ITEM_rptr(OCSP_BASICRESP));
    return verifyParts(parts, hPubKey) == kOk ? kOk : kSigningFailed;
}

/// The first certificate that the response names as its responder and whose key has made the signature.
int findSigner(const OCSP_BASICRESP* basic, X509* issuer, X509*& signer) {
    auto candidates = itemsOf<X509>(OCSP_resp_get0_certs(basic));
    if (issuer) candidates.insert(candidates.begin(), issuer);
    int result = kOcspNoSignerCert;
    for (X509* candidate : candidates) {
        if (checkResponderId(basic, candidate) != kOk) continue;
        HandlePtr key;
        QX_TRY(wrapPublicKeyOf(candidate, outPtr(key)));
        signer = candidate;
        result = verifySignature(basic, key.get());
        if (result == kOk) break;
    }
    return result;
}

}  // namespace

int qxxCrypt_OCSPBasicVerify(OCSP_BASICRESP* basic, const QXXCryptHandle* hPubKey,
                             const OcspSubject& subject) {
    if (stringBytes(OCSP_resp_get0_signature(basic)).empty()) return kOcspNotSigned;
    if (hPubKey) return verifySignature(basic, hPubKey);
    X509* signer = nullptr;
    QX_TRY(findSigner(basic, subject.issuer, signer));
    return maySpeakFor(basic, signer, subject) ? kOk : kOcspNoSignerCert;
}

int checkResponderId(const OCSP_BASICRESP* basic, const X509* cert) {
    const ASN1_OCTET_STRING* keyHash = nullptr;
    const X509_NAME* name = nullptr;
    if (!OCSP_resp_get0_id(basic, &keyHash, &name)) return kCallFailed;
    if (name) return X509_NAME_cmp(name, X509_get_subject_name(cert)) == 0 ? kOk : kOcspResponderNameDiffers;
    Bytes digest;
    QX_TRY(hashBytes(*hashById(kHashSha1), stringBytes(X509_get0_pubkey_bitstr(cert)), digest));
    return std::ranges::equal(digest, stringBytes(keyHash)) ? kOk : kSignatureInvalid;
}

int qxxCrypt_OCSPCertIDCompare(const OCSP_CERTID* a, const OCSP_CERTID* b) {
    const CertIdParts first = partsOf(a);
    const CertIdParts second = partsOf(b);
    for (const auto part : {&CertIdParts::nameHash, &CertIdParts::keyHash, &CertIdParts::serial}) {
        if (const int order = ASN1_STRING_cmp(first.*part, second.*part)) return order;
    }
    return 0;
}

std::vector<OCSP_SINGLERESP*> singleResponsesOf(OCSP_BASICRESP* basic) {
    std::vector<OCSP_SINGLERESP*> singles;
    for (int i = 0; i < OCSP_resp_count(basic); ++i) singles.push_back(OCSP_resp_get0(basic, i));
    return singles;
}

}  // namespace vela
