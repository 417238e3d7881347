// PKCS#7 messages and their signer infos as handles.
#pragma once

#include <openssl/pkcs7.h>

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

}  // namespace vela
