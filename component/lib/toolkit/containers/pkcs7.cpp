#include "toolkit/containers/pkcs7.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodePKCS7(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_PKCS7, labelIfAsked(extra, "PKCS7"));
}

int qxxCrypt_ASN1_DecodePKCS7(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<Pkcs7Ptr>(out, data, length, flags, d2i_PKCS7, "PKCS7", kNotPkcs7);
}

constexpr auto qxxCrypt_ASN1_FreePKCS7 = freeHandleOf<Pkcs7Ptr>;

int qxxCrypt_ASN1_EncodeSignerInfo(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void*) {
    return encodeHandle(handle, out, flags, i2d_PKCS7_SIGNER_INFO, nullptr);
}

int qxxCrypt_ASN1_DecodeSignerInfo(QXXCryptHandle** out, const void* data, int length, int flags,
                                   const void*) {
    return decodeHandle<SignerInfoPtr>(out, data, length, flags, d2i_PKCS7_SIGNER_INFO, nullptr,
                                       kMalformedData);
}

constexpr auto qxxCrypt_ASN1_FreeSignerInfo = freeHandleOf<SignerInfoPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS7Method() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodePKCS7, qxxCrypt_ASN1_DecodePKCS7, nullptr,
                                                nullptr, qxxCrypt_ASN1_FreePKCS7};
    return &kMethod;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_SignerInfoMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeSignerInfo,
                                                qxxCrypt_ASN1_DecodeSignerInfo, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreeSignerInfo};
    return &kMethod;
}

}  // namespace vela
