#include "toolkit/x509/request.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

/// OpenSSL would go on using the bytes that it decoded, even after a field has been changed.
X509_REQ* decodeEditable(X509_REQ** reused, const std::uint8_t** cursor, long length) {
    X509_REQ* request = d2i_X509_REQ(reused, cursor, length);
    if (request) i2d_re_X509_REQ_tbs(request, nullptr);
    return request;
}

int qxxCrypt_ASN1_EncodeCertRequest(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                    const void* extra) {
    const bool asNew = extra && *static_cast<const int*>(extra) == kArmourNewRequest;
    return encodeHandle(handle, out, flags, i2d_X509_REQ,
                        labelIfAsked(extra, asNew ? "NEW CERTIFICATE REQUEST" : "CERTIFICATE REQUEST"));
}

int qxxCrypt_ASN1_DecodeCertRequest(QXXCryptHandle** out, const void* data, int length, int flags,
                                    const void*) {
    return decodeHandle<RequestPtr>(out, data, length, flags, decodeEditable,
                                    "CERTIFICATE REQUEST;NEW CERTIFICATE REQUEST", kNotCertRequest);
}

constexpr auto qxxCrypt_ASN1_FreeCertRequest = freeHandleOf<RequestPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CertRequestMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeCertRequest,
                                                qxxCrypt_ASN1_DecodeCertRequest, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreeCertRequest};
    return &kMethod;
}

}  // namespace vela
