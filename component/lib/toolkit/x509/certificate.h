// Certificates as handles.
#pragma once

#include <openssl/x509.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using CertPtr = Owned<X509, X509_free>;

/// Data that is no certificate gives kNotCertificate.
const QXXCryptASN1Method* qxxCrypt_ASN1_CertMethod();

template <>
struct HandleTraits<X509> : HeldAs<kHandleCertificate, qxxCrypt_ASN1_CertMethod> {};

}  // namespace vela
