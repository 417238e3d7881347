#include "toolkit/containers/pkcs12.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodePKCS12(const QXXCryptHandle* handle, QXXCryptBlob* out, int, const void*) {
    return encodeHandle(handle, out, 0, i2d_PKCS12, nullptr);
}

int qxxCrypt_ASN1_DecodePKCS12(QXXCryptHandle** out, const void* data, int length, int, const void*) {
    return decodeHandle<Pkcs12Ptr>(out, data, length, 0, d2i_PKCS12, nullptr, kNotPkcs12);
}

void qxxCrypt_ASN1_FreePKCS12(QXXCryptHandle* handle) {
    qxxCrypt_FreeP12Lists(handle->p12Lists);
    freeHandleOf<Pkcs12Ptr>(handle);
}

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS12Method() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodePKCS12, qxxCrypt_ASN1_DecodePKCS12,
                                                nullptr, nullptr, qxxCrypt_ASN1_FreePKCS12};
    return &kMethod;
}

void qxxCrypt_FreeP12Lists(QXXCryptP12Lists* lists) {
    delete lists;
}

}  // namespace vela
