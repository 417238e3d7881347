// Decoding and encoding any object by its handle type.
#pragma once

#include "toolkit/core/asn1_method.h"
#include "toolkit/core/handle.h"

namespace vela {

/// Decodes DER, or with kDecodeText, PEM or bare base64, into a new handle; `*out` is NULL on failure.
/// `extra` is the password of a private key. Type 11 means PKCS#12 here; types 8 to 10 give kBadArgument.
/// Bad text gives the PEM decoder's code, and data of another kind the code that the type's method table
/// names.
int QXXCrypt_DecodeObject(QXXCryptHandle** out, int type, const void* data, int length, int flags,
                          const void* extra);

/// Encodes a handle of the given type as DER, or with kEncodeText, as base64 lines. For most types `extra`
/// may point to an int that asks for PEM armour; for a private key it is the password.
int QXXCrypt_EncodeObject(const QXXCryptHandle* handle, int type, QXXCryptBlob* out, int flags,
                          const void* extra);

}  // namespace vela
