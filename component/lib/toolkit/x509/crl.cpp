#include "toolkit/x509/crl.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodeCRL(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_X509_CRL, labelIfAsked(extra, "X509 CRL"));
}

int qxxCrypt_ASN1_DecodeCRL(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<CrlPtr>(out, data, length, flags, d2i_X509_CRL, "X509 CRL", kNotCrl);
}

constexpr auto qxxCrypt_ASN1_FreeCRL = freeHandleOf<CrlPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CRLMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeCRL, qxxCrypt_ASN1_DecodeCRL, nullptr,
                                                nullptr, qxxCrypt_ASN1_FreeCRL};
    return &kMethod;
}

}  // namespace vela
