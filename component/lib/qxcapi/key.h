// Key handles, and the tables of their operations.
#pragma once

#include "qxcapi/handle.h"
#include "qxcapi/key_record.h"

namespace vela {

/// An operation that a key lacks is NULL, but for `encrypt` and `decrypt`, which then give kCallFailed.
struct QXXCAPIKeyOps {
    int (*encrypt)(const QXXCAPIHandle* hKey, const void* data, int length, int reserved, QXXCryptBlob* out);
    int (*decrypt)(const QXXCAPIHandle* hKey, const void* data, int length, int reserved, QXXCryptBlob* out);
    int (*sign)(const QXXCAPIHandle* hKey, const void* data, int length, const char* pin, unsigned flags,
                QXXCryptBlob* out);
    int (*verify)(const QXXCAPIHandle* hKey, const void* signature, int signatureLength, const void* data,
                  int length, unsigned flags);
    int (*size)(const QXXCAPIHandle* hKey);
    int (*type)(const QXXCAPIHandle* hKey);  ///< Always -1.
    int (*modulus)(const QXXCAPIHandle* hKey, QXXCryptBlob* out);
    int (*exponent)(const QXXCAPIHandle* hKey, QXXCryptBlob* out);
    int (*reserved)(const QXXCAPIHandle* hKey);
};

const QXXCAPIKeyOps* qxxCAPI_PrivateKeyCipherMethod();
const QXXCAPIKeyOps* qxxCAPI_PublicKeyCipherMethod();

/// RSA only: a private key is an RSAPrivateKey, a public key a SubjectPublicKeyInfo.
const QXXCAPIASN1Method* qxxCAPI_ASN1_PrivateKeyMethod();
const QXXCAPIASN1Method* qxxCAPI_ASN1_PublicKeyMethod();

/// Move the record into a new handle; on failure it is freed.
int wrapPrivateKey(KeyRecordPtr record, QXXCAPIHandle** out);
int wrapPublicKey(KeyRecordPtr record, QXXCAPIHandle** out);

}  // namespace vela
