#include "toolkit/x509/request.h"

#include "toolkit/core/asn1_method.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/signed_encoding.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodeCertRequest(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                    const void* extra) {
    const bool asNew = extra && *static_cast<const int*>(extra) == kArmourNewRequest;
    return encodeHandle(handle, out, flags, i2d_X509_REQ,
                        labelIfAsked(extra, asNew ? "NEW CERTIFICATE REQUEST" : "CERTIFICATE REQUEST"));
}

int qxxCrypt_ASN1_DecodeCertRequest(QXXCryptHandle** out, const void* data, int length, int flags,
                                    const void*) {
    return decodeHandle<RequestPtr>(out, data, length, flags, decodeEditable<X509_REQ, d2i_X509_REQ>,
                                    "CERTIFICATE REQUEST;NEW CERTIFICATE REQUEST", kNotCertRequest);
}

SignedParts partsOf(const QXXCryptHandle* handle) {
    return signedPartsOf(handle->object, ASN1_ITEM_rptr(X509_REQ));
}

int qxxCrypt_ASN1_SignCertRequest(QXXCryptHandle* handle, const QXXCryptHandle* hKey, int hashId) {
    return signParts(partsOf(handle), hKey, hashId);
}

int qxxCrypt_ASN1_VerifyCertRequest(const QXXCryptHandle* handle, const QXXCryptHandle* hKey) {
    return verifyParts(partsOf(handle), hKey);
}

constexpr auto qxxCrypt_ASN1_FreeCertRequest = freeHandleOf<RequestPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CertRequestMethod() {
    static constexpr QXXCryptASN1Method kMethod{
        qxxCrypt_ASN1_EncodeCertRequest, qxxCrypt_ASN1_DecodeCertRequest, qxxCrypt_ASN1_SignCertRequest,
        qxxCrypt_ASN1_VerifyCertRequest, qxxCrypt_ASN1_FreeCertRequest};
    return &kMethod;
}

int qxxCrypt_ASN1_CertRequestGetHash(QXXCryptHandle* handle, int hashId, QXXCryptBlob* out) {
    return withObject<X509_REQ>(handle, "pHandle", [&](X509_REQ* request) {
        if (!out) return kBadArgument;
        const EVP_PKEY* key = X509_REQ_get0_pubkey(request);
        const int keyType = key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
        const int length = qxxCrypt_ASN1_getHashValue(partsOf(handle), keyType, hashId & kHashIdMask, *out);
        return length > 0 ? kOk : kSigningFailed;
    });
}

int qxxCrypt_ASN1_CertRequestSetSignature(QXXCryptHandle* handle, int /*reserved*/, const void* signature,
                                          int length) {
    return withObject<X509_REQ>(handle, "pHandle", [&](X509_REQ* /*request*/) {
        const int stored =
            qxxCrypt_ASN1_setSignatureValue(partsOf(handle).signature, bytesOf(signature, length));
        return stored > 0 ? kOk : kSigningFailed;
    });
}

}  // namespace vela
