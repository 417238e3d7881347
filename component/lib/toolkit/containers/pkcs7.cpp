#include "toolkit/containers/pkcs7.h"

#include <new>

#include "toolkit/core/asn1_method.h"
#include "toolkit/core/asn1_values.h"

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

Pkcs7Ptr newSignedData(bool detached) {
    Pkcs7Ptr message{PKCS7_new()};
    if (!message || !PKCS7_set_type(message.get(), NID_pkcs7_signed) ||
        !PKCS7_content_new(message.get(), NID_pkcs7_data))
        throw std::bad_alloc{};
    PKCS7_set_detached(message.get(), detached);
    return message;
}

SignerInfoPtr copyOf(const PKCS7_SIGNER_INFO* info) {
    return SignerInfoPtr{
        static_cast<PKCS7_SIGNER_INFO*>(ASN1_item_dup(ASN1_ITEM_rptr(PKCS7_SIGNER_INFO), info))};
}

bool isSignedData(const PKCS7* message) {
    return PKCS7_type_is_signed(message) && message->d.sign;
}

bool holdsCertificates(const PKCS7* message) {
    return isSignedData(message) ||
           (PKCS7_type_is_signedAndEnveloped(message) && message->d.signed_and_enveloped);
}

STACK_OF(X509) * carriedCertificates(const PKCS7* message) {
    if (!holdsCertificates(message)) return nullptr;
    return isSignedData(message) ? message->d.sign->cert : message->d.signed_and_enveloped->cert;
}

std::optional<ByteView> carriedContent(const PKCS7* message) {
    if (!isSignedData(message)) return std::nullopt;
    const ASN1_OCTET_STRING* content = PKCS7_get_octet_string(message->d.sign->contents);
    if (!content) return std::nullopt;
    return stringBytes(content);
}

}  // namespace vela
