/*
 * Sends decoding and encoding to the method table of the object's type. Decoding has no handle yet
 * and picks the table by tag, whereas encoding uses the one that the handle carries.
 */
#include "qxcapi/object_codec.h"

#include "qxcapi/certificate.h"
#include "qxcapi/key.h"
#include "qxcapi/pkcs7.h"

namespace vela {
namespace {

const QXXCAPIASN1Method* methodOf(int type) {
    switch (type) {
        case kCapiCertificate: return qxxCAPI_ASN1_CertMethod();
        case kCapiPkcs7: return qxxCAPI_ASN1_PKCS7Method();
        case kCapiSignerInfo: return qxxCAPI_ASN1_SignerInfoMethod();
        case kCapiPrivateKey: return qxxCAPI_ASN1_PrivateKeyMethod();
        case kCapiPublicKey: return qxxCAPI_ASN1_PublicKeyMethod();
        // Store lists, hashes and key pairs end here like unknown numbers: tag 9 gives NULL, and
        // decoding then returns kBadArgument.
        default: return nullptr;
    }
}

}  // namespace

int QXXCAPI_DecodeObject(QXXCAPIHandle** out, int type, const char* data, int length, unsigned flags,
                         int extra) {
    if (!out) return kBadArgument;
    *out = nullptr;
    const QXXCAPIASN1Method* method = methodOf(type);
    return method ? method->decode(out, data, length, flags, extra) : kBadArgument;
}

int QXXCAPI_EncodeObject(QXXCAPIHandle* handle, int expectedType, QXXCryptBlob* out, unsigned flags,
                         int extra) {
    if (!handle || !handle->object) return kBadArgument;
    if (handle->type != expectedType) return kWrongHandleType;
    if (!out) return kBadArgument;
    // A hash handle passed with an expected type of 9 gets past the type check, but it has no
    // table and so still gives kWrongHandleType.
    return handle->method ? handle->method->encode(handle, out, flags, extra) : kWrongHandleType;
}

}  // namespace vela
