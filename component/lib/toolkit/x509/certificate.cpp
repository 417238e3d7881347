/*
 * Makes X509 certificates usable through generic handles by supplying the table of functions that
 * encode, decode, sign, verify and free them. Signing and verifying both go through partsOf, so
 * they work on the same view of the certificate.
 */
#include "toolkit/x509/certificate.h"

#include "toolkit/core/asn1_method.h"
#include "toolkit/keys/key.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/signed_encoding.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodeCert(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_X509, labelIfAsked(extra, "CERTIFICATE"));
}

int qxxCrypt_ASN1_DecodeCert(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<CertPtr>(out, data, length, flags, decodeEditable<X509, d2i_X509>,
                                 "CERTIFICATE;X509 CERTIFICATE", kNotCertificate);
}

SignedParts partsOf(const QXXCryptHandle* handle) {
    const auto* cert = static_cast<const X509*>(handle->object);
    SignedParts parts = signedPartsOf(cert, ASN1_ITEM_rptr(X509));
    parts.innerAlgorithm = const_cast<X509_ALGOR*>(X509_get0_tbs_sigalg(cert));
    return parts;
}

int qxxCrypt_ASN1_SignCert(QXXCryptHandle* handle, const QXXCryptHandle* hKey, int hashId) {
    // OpenSSL keeps the encoding of the signed part, so this comes before signing; otherwise the
    // signature could cover bytes from before the last change.
    encodeAfresh(static_cast<X509*>(handle->object));
    return signParts(partsOf(handle), hKey, hashId);
}

int qxxCrypt_ASN1_VerifyCert(const QXXCryptHandle* handle, const QXXCryptHandle* hKey) {
    return verifyParts(partsOf(handle), hKey);
}

constexpr auto qxxCrypt_ASN1_FreeCert = freeHandleOf<CertPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CertMethod() {
    // Static, so the pointer handed out stays valid. The functions are matched to the table by
    // position.
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeCert, qxxCrypt_ASN1_DecodeCert,
                                                qxxCrypt_ASN1_SignCert, qxxCrypt_ASN1_VerifyCert,
                                                qxxCrypt_ASN1_FreeCert};
    return &kMethod;
}

int wrapPublicKeyOf(X509* cert, QXXCryptHandle** out) {
    // X509_get_pubkey gives a reference of its own, so the key does not depend on the certificate
    // staying alive.
    KeyPtr key{X509_get_pubkey(cert)};
    return key ? wrapPublicKey(std::move(key), out) : kCallFailed;
}

}  // namespace vela
