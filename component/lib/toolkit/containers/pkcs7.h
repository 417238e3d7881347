// PKCS#7 messages and their signer infos as handles.
#pragma once

#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <optional>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using Pkcs7Ptr = Owned<PKCS7, PKCS7_free>;
using SignerInfoPtr = Owned<PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free>;

/// Data that is no PKCS#7 gives kNotPkcs7.
const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS7Method();

template <>
struct HandleTraits<PKCS7> : HeldAs<kHandlePkcs7, qxxCrypt_ASN1_PKCS7Method> {};

/// Its text never has armour. Data that is no signer info gives kMalformedData.
const QXXCryptASN1Method* qxxCrypt_ASN1_SignerInfoMethod();

template <>
struct HandleTraits<PKCS7_SIGNER_INFO> : HeldAs<kHandleSignerInfo, qxxCrypt_ASN1_SignerInfoMethod> {};

/// Signed data of the content type id-data, with no signer yet. Throws std::bad_alloc.
Pkcs7Ptr newSignedData(bool detached);

/// NULL when it cannot be encoded and decoded again.
SignerInfoPtr copyOf(const PKCS7_SIGNER_INFO* info);

// A decoded message may name a type and have no body. OpenSSL does not always check for that; these do.

bool isSignedData(const PKCS7* message);

/// Whether the message is of a type that has signers and certificates.
bool holdsCertificates(const PKCS7* message);

/// Lends the certificates of a message; NULL when it has none.
STACK_OF(X509) * carriedCertificates(const PKCS7* message);

/// Lends the content of signed data; nothing when that is detached or no string of octets.
std::optional<ByteView> carriedContent(const PKCS7* message);

}  // namespace vela
