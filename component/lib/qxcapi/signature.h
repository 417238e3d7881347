// Bare signatures, most significant byte first. The low four bits of the flags are a hash id.
#pragma once

#include "qxcapi/handle.h"

namespace vela {

/// The input is data to be hashed. Without this flag it is the digest, and of the hash's size.
inline constexpr unsigned kCapiHashFirst = 0x10000;
/// For signing: no DigestInfo goes around the digest.
inline constexpr unsigned kCapiBareDigest = 0x20000;

/// Signs by PKCS#1 v1.5. A CNG key heeds neither flag and signs as signWithCng does. The PIN may be NULL; one
/// that the card refuses ends the call with kWrongPassword or kPinBlocked. kHashNotProvided,
/// kCancelledByUser, kSigningFailed.
int QXXCAPI_PureSign(const QXXCAPIHandle* hKey, const void* data, int length, const char* pin, unsigned flags,
                     QXXCryptBlob* out);

/// kSignatureInvalid when the signature is not this key's over this data. kHashNotProvided, kUnusableKey,
/// kSignatureUnreadable.
int QXXCAPI_PureVerify(const QXXCAPIHandle* hKey, const void* signature, int signatureLength,
                       const void* data, int length, unsigned flags);

}  // namespace vela
