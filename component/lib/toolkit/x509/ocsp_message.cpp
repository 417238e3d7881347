#include "toolkit/x509/ocsp_message.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodeOCSPRequest(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                    const void* extra) {
    return encodeHandle(handle, out, flags, i2d_OCSP_REQUEST, labelIfAsked(extra, "OCSP REQUEST"));
}

int qxxCrypt_ASN1_DecodeOCSPRequest(QXXCryptHandle** out, const void* data, int length, int flags,
                                    const void*) {
    return decodeHandle<OcspRequestPtr>(out, data, length, flags, d2i_OCSP_REQUEST, "OCSP REQUEST",
                                        kMalformedData);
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

constexpr auto qxxCrypt_ASN1_FreeOCSPResponse = freeHandleOf<OcspResponsePtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPRequestMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeOCSPRequest,
                                                qxxCrypt_ASN1_DecodeOCSPRequest, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreeOCSPRequest};
    return &kMethod;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPResponseMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeOCSPResponse,
                                                qxxCrypt_ASN1_DecodeOCSPResponse, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreeOCSPResponse};
    return &kMethod;
}

}  // namespace vela
