// Certificate revocation lists as handles.
#pragma once

#include <openssl/x509.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using CrlPtr = Owned<X509_CRL, X509_CRL_free>;

/// The `type` of a distribution point's name.
enum PointNameType : int { kFullName, kRelativeName };

/// Data that is no CRL gives kNotCrl.
const QXXCryptASN1Method* qxxCrypt_ASN1_CRLMethod();

template <>
struct HandleTraits<X509_CRL> : HeldAs<kHandleCrl, qxxCrypt_ASN1_CRLMethod> {};

}  // namespace vela
