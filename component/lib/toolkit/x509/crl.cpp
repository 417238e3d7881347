/*
 * Gives the toolkit's handles their operations on CRLs, as a table of functions to encode, decode,
 * sign, verify and free one. Encoding and decoding pair OpenSSL's own i2d and d2i functions with
 * the handle helpers. Signing and verifying both start from the CRL's signed parts, so that they
 * work on the same content and algorithm fields.
 */
#include "toolkit/x509/crl.h"

#include "toolkit/core/asn1_method.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/sequence_field.h"
#include "toolkit/x509/signed_encoding.h"

namespace vela {
namespace {

/// The place of the algorithm in a TBSCertList.
constexpr int kInnerAlgorithmField = 1;

int qxxCrypt_ASN1_EncodeCRL(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_X509_CRL, labelIfAsked(extra, "X509 CRL"));
}

int qxxCrypt_ASN1_DecodeCRL(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<CrlPtr>(out, data, length, flags, d2i_X509_CRL, "X509 CRL", kNotCrl);
}

// A CRL names its signature algorithm twice: beside the signature, and inside the signed content
// as field 1, after the version at 0. X.509 wants the two to agree, so the inner one is looked up
// here as well.
SignedParts partsOf(const QXXCryptHandle* handle) {
    SignedParts parts = signedPartsOf(handle->object, ASN1_ITEM_rptr(X509_CRL));
    parts.innerAlgorithm = fieldOf<X509_ALGOR>(parts.content, parts.contentType, kInnerAlgorithmField);
    return parts;
}

// OpenSSL keeps the bytes a CRL was decoded from. The refresh must come before the signing, or the
// signature could cover old bytes instead of the present fields.
int qxxCrypt_ASN1_SignCRL(QXXCryptHandle* handle, const QXXCryptHandle* hKey, int hashId) {
    encodeAfresh(static_cast<X509_CRL*>(handle->object));
    return signParts(partsOf(handle), hKey, hashId);
}

int qxxCrypt_ASN1_VerifyCRL(const QXXCryptHandle* handle, const QXXCryptHandle* hKey) {
    return verifyParts(partsOf(handle), hKey);
}

constexpr auto qxxCrypt_ASN1_FreeCRL = freeHandleOf<CrlPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CRLMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeCRL, qxxCrypt_ASN1_DecodeCRL,
                                                qxxCrypt_ASN1_SignCRL, qxxCrypt_ASN1_VerifyCRL,
                                                qxxCrypt_ASN1_FreeCRL};
    return &kMethod;
}

}  // namespace vela
