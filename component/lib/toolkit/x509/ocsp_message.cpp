#include "toolkit/x509/ocsp_message.h"

#include "toolkit/core/asn1_method.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/ocsp_response.h"
#include "toolkit/x509/sequence_field.h"

namespace vela {
namespace {

using SignaturePtr = Owned<OCSP_SIGNATURE, OCSP_SIGNATURE_free>;

enum RequestField : int { kTbsRequest, kOptionalSignature };
enum SignatureField : int { kSignatureAlgorithm, kSignatureBits, kSignatureCerts };

OCSP_SIGNATURE*& signatureOf(const OCSP_REQUEST* request) {
    return optionalFieldOf<OCSP_SIGNATURE>(request, ASN1_ITEM_rptr(OCSP_REQUEST), kOptionalSignature);
}

STACK_OF(X509) * &certsOf(const OCSP_SIGNATURE* signature) {
    return optionalFieldOf<STACK_OF(X509)>(signature, ASN1_ITEM_rptr(OCSP_SIGNATURE), kSignatureCerts);
}

SignedParts partsOf(const OCSP_REQUEST* request, const OCSP_SIGNATURE* signature) {
    return {
        .content = fieldOf<ASN1_VALUE>(request, ASN1_ITEM_rptr(OCSP_REQUEST), kTbsRequest),
        .contentType = ASN1_ITEM_rptr(OCSP_REQINFO),
        .algorithm = fieldOf<X509_ALGOR>(signature, ASN1_ITEM_rptr(OCSP_SIGNATURE), kSignatureAlgorithm),
        .signature = fieldOf<ASN1_BIT_STRING>(signature, ASN1_ITEM_rptr(OCSP_SIGNATURE), kSignatureBits),
    };
}

int qxxCrypt_ASN1_EncodeOCSPRequest(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                    const void* extra) {
    return encodeHandle(handle, out, flags, i2d_OCSP_REQUEST, labelIfAsked(extra, "OCSP REQUEST"));
}

int qxxCrypt_ASN1_DecodeOCSPRequest(QXXCryptHandle** out, const void* data, int length, int flags,
                                    const void*) {
    return decodeHandle<OcspRequestPtr>(out, data, length, flags, d2i_OCSP_REQUEST, "OCSP REQUEST",
                                        kMalformedData);
}

int qxxCrypt_ASN1_SignOCSPRequest(QXXCryptHandle* handle, const QXXCryptHandle* hKey, int hashId) {
    return signOcspRequest(static_cast<OCSP_REQUEST*>(handle->object), nullptr, hKey, hashId);
}

int qxxCrypt_ASN1_VerifyOCSPRequest(const QXXCryptHandle* handle, const QXXCryptHandle* hKey) {
    const auto* request = static_cast<const OCSP_REQUEST*>(handle->object);
    const OCSP_SIGNATURE* signature = signatureOf(request);
    if (!signature) return kOcspNotSigned;
    HandlePtr carriedKey;
    if (!hKey) {
        X509* signer = sk_X509_value(certsOf(signature), 0);
        if (!signer) return kOcspNoSignerCert;
        QX_TRY(wrapPublicKeyOf(signer, outPtr(carriedKey)));
        hKey = carriedKey.get();
    }
    return verifyParts(partsOf(request, signature), hKey) == kOk ? kOk : kSigningFailed;
}

constexpr auto qxxCrypt_ASN1_FreeOCSPRequest = freeHandleOf<OcspRequestPtr>;

int qxxCrypt_ASN1_EncodeOCSPResponse(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                     const void* extra) {
    return encodeHandle(handle, out, flags, i2d_OCSP_RESPONSE, labelIfAsked(extra, "OCSP RESPONSE"));
}

int qxxCrypt_ASN1_DecodeOCSPResponse(QXXCryptHandle** out, const void* data, int length, int flags,
                                     const void*) {
    return decodeHandle<OcspResponsePtr>(out, data, length, flags, d2i_OCSP_RESPONSE, "OCSP RESPONSE",
                                         kMalformedData);
}

int qxxCrypt_ASN1_VerifyOCSPResponse(const QXXCryptHandle* handle, const QXXCryptHandle* hKey) {
    return guarded([&] {
        OcspBasicPtr basic;
        return qxxCrypt_OCSPGetVerifiedBasic(static_cast<OCSP_RESPONSE*>(handle->object), hKey, {}, basic);
    });
}

constexpr auto qxxCrypt_ASN1_FreeOCSPResponse = freeHandleOf<OcspResponsePtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPRequestMethod() {
    static constexpr QXXCryptASN1Method kMethod{
        qxxCrypt_ASN1_EncodeOCSPRequest, qxxCrypt_ASN1_DecodeOCSPRequest, qxxCrypt_ASN1_SignOCSPRequest,
        qxxCrypt_ASN1_VerifyOCSPRequest, qxxCrypt_ASN1_FreeOCSPRequest};
    return &kMethod;
}

int signOcspRequest(OCSP_REQUEST* request, X509* signer, const QXXCryptHandle* hKey, int hashId) {
    SignaturePtr signature{OCSP_SIGNATURE_new()};
    if (!signature) return kOutOfMemory;
    if (signer) {
        auto& certs = certsOf(signature.get());
        certs = sk_X509_new_null();
        if (!certs || !X509_add_cert(certs, signer, X509_ADD_FLAG_UP_REF)) return kOutOfMemory;
    }
    QX_TRY(signParts(partsOf(request, signature.get()), hKey, hashId));
    OCSP_SIGNATURE_free(std::exchange(signatureOf(request), signature.release()));
    return kOk;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPResponseMethod() {
    static constexpr QXXCryptASN1Method kMethod{
        qxxCrypt_ASN1_EncodeOCSPResponse, qxxCrypt_ASN1_DecodeOCSPResponse, nullptr,
        qxxCrypt_ASN1_VerifyOCSPResponse, qxxCrypt_ASN1_FreeOCSPResponse};
    return &kMethod;
}

}  // namespace vela
