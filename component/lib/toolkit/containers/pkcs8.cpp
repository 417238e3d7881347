/*
 * Supplies the method tables through which handles of encrypted and clear PKCS#8 keys are encoded,
 * decoded and freed. Each table joins OpenSSL's i2d and d2i functions for one structure to the
 * shared handle helpers, and the header's HandleTraits tie the structure to its table.
 */
#include "toolkit/containers/pkcs8.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

int qxxCrypt_ASN1_EncodeEncryptedPKCS8(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                       const void* extra) {
    // Only whether `extra` is NULL matters; what it points to isn't read. The label must be the
    // one that the decoder below expects, or armoured output couldn't be read back.
    return encodeHandle(handle, out, flags, i2d_X509_SIG, extra ? "ENCRYPTED PRIVATE KEY" : nullptr);
}

int qxxCrypt_ASN1_DecodeEncryptedPKCS8(QXXCryptHandle** out, const void* data, int length, int flags,
                                       const void*) {
    return decodeHandle<EncryptedPkcs8Ptr>(out, data, length, flags, d2i_X509_SIG, "ENCRYPTED PRIVATE KEY",
                                           kUnusableKey);
}

// The deleter comes from the Owned type, here X509_SIG_free.
constexpr auto qxxCrypt_ASN1_FreeEncryptedPKCS8 = freeHandleOf<EncryptedPkcs8Ptr>;

int qxxCrypt_ASN1_EncodePKCS8(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_PKCS8_PRIV_KEY_INFO, extra ? "PRIVATE KEY" : nullptr);
}

int qxxCrypt_ASN1_DecodePKCS8(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<Pkcs8Ptr>(out, data, length, flags, d2i_PKCS8_PRIV_KEY_INFO, "PRIVATE KEY",
                                  kUnusableKey);
}

constexpr auto qxxCrypt_ASN1_FreePKCS8 = freeHandleOf<Pkcs8Ptr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_EncryptedPKCS8Method() {
    // Static, so the returned pointer stays valid for the whole run. The two NULL entries are
    // operations that this kind of object doesn't supply.
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeEncryptedPKCS8,
                                                qxxCrypt_ASN1_DecodeEncryptedPKCS8, nullptr, nullptr,
                                                qxxCrypt_ASN1_FreeEncryptedPKCS8};
    return &kMethod;
}

const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS8Method() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodePKCS8, qxxCrypt_ASN1_DecodePKCS8, nullptr,
                                                nullptr, qxxCrypt_ASN1_FreePKCS8};
    return &kMethod;
}

}  // namespace vela
