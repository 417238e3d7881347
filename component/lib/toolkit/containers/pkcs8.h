// PKCS#8 private keys, encrypted and clear, as handles.
#pragma once

#include <openssl/x509.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using EncryptedPkcs8Ptr = Owned<X509_SIG, X509_SIG_free>;
using Pkcs8Ptr = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

/// Any `extra` that is not NULL asks for armour. Data that is no such key gives kUnusableKey.
const QXXCryptASN1Method* qxxCrypt_ASN1_EncryptedPKCS8Method();

template <>
struct HandleTraits<X509_SIG> : HeldAs<kHandleEncryptedPkcs8, qxxCrypt_ASN1_EncryptedPKCS8Method> {};

/// Likewise.
const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS8Method();

template <>
struct HandleTraits<PKCS8_PRIV_KEY_INFO> : HeldAs<kHandlePkcs8, qxxCrypt_ASN1_PKCS8Method> {};

}  // namespace vela
