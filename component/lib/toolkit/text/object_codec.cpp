/*
 * Decodes and encodes every supported kind of object through two functions. Each kind has a method
 * table with its own decode and encode. Decoding picks the table by the requested type, while
 * encoding uses the one that the handle carries.
 */
#include "toolkit/text/object_codec.h"

#include "support/guard.h"
#include "toolkit/containers/pkcs12.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs8.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/crl.h"
#include "toolkit/x509/request.h"

namespace vela {
namespace {

// A new handle type can be decoded here only after it gets a case; without one the result is NULL,
// which the decoder reports as kBadArgument.
const QXXCryptASN1Method* methodOf(int type) {
    switch (type) {
        case kHandleCertificate: return qxxCrypt_ASN1_CertMethod();
        case kHandleCertRequest: return qxxCrypt_ASN1_CertRequestMethod();
        case kHandleCrl: return qxxCrypt_ASN1_CRLMethod();
        case kHandlePkcs7: return qxxCrypt_ASN1_PKCS7Method();
        case kHandleSignerInfo: return qxxCrypt_ASN1_SignerInfoMethod();
        case kHandlePrivateKey: return qxxCrypt_ASN1_PrivateKeyMethod();
        case kHandlePublicKey: return qxxCrypt_ASN1_PublicKeyMethod();
        case kHandlePkcs12: return qxxCrypt_ASN1_PKCS12Method();
        case kHandleEncryptedPkcs8: return qxxCrypt_ASN1_EncryptedPKCS8Method();
        case kHandlePkcs8: return qxxCrypt_ASN1_PKCS8Method();
        default: return nullptr;
    }
}

}  // namespace

int QXXCrypt_DecodeObject(QXXCryptHandle** out, int type, const void* data, int length, int flags,
                          const void* extra) {
    return guarded([&] {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        *out = nullptr;
        // The output is already NULL at this point, so an unknown type does not leave the caller
        // with an old pointer.
        const QXXCryptASN1Method* method = methodOf(type);
        return method ? method->decode(out, data, length, flags, extra) : kBadArgument;
    });
}

int QXXCrypt_EncodeObject(const QXXCryptHandle* handle, int type, QXXCryptBlob* out, int flags,
                          const void* extra) {
    return guarded([&] {
        // The type is what the caller expects the handle to be. It does not select the encoder.
        QX_TRY(checkHandle(handle, "pHandle", static_cast<QXXCryptHandleType>(type)));
        if (!out) return kBadArgument;
        if (!handle->method) return kWrongHandleType;
        // A method table may lack an encoder, and such objects give kNotSupported.
        return handle->method->encode ? handle->method->encode(handle, out, flags, extra) : kNotSupported;
    });
}

}  // namespace vela
