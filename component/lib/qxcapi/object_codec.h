// Decoding and encoding of any type of object, by its tag. The flags are kDecodeText and kEncodeText.
#pragma once

#include "qxcapi/handle.h"
#include "toolkit/core/asn1_method.h"

namespace vela {

/// Sets `*out` to NULL, then to a new handle for the DER, or with kDecodeText, the PEM or bare base64.
/// Fails with the PEM decoder's code or the type's own: kNotCertificate, kNotPkcs7, kUnusableKey, or
/// kMalformedData for signer information. A tag that has no encoding is kBadArgument.
int QXXCAPI_DecodeObject(QXXCAPIHandle** out, int type, const char* data, int length, unsigned flags,
                         int extra);

/// Encodes as DER, or with kEncodeText, as base64 lines, which are armoured unless `extra` is 0.
/// kMalformedData when the object cannot be encoded, as a key that may not be exported.
int QXXCAPI_EncodeObject(QXXCAPIHandle* handle, int expectedType, QXXCryptBlob* out, unsigned flags,
                         int extra);

}  // namespace vela
