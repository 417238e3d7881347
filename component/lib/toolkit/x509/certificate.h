// Certificates as handles.
#pragma once

#include <openssl/x509.h>

#include "support/guard.h"
#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using CertPtr = Owned<X509, X509_free>;

/// Data that is no certificate gives kNotCertificate.
const QXXCryptASN1Method* qxxCrypt_ASN1_CertMethod();

template <>
struct HandleTraits<X509> : HeldAs<kHandleCertificate, qxxCrypt_ASN1_CertMethod> {};

/// The certificate's public key as a new handle; kCallFailed when it cannot be read.
int wrapPublicKeyOf(X509* cert, QXXCryptHandle** out);

/// A whole public function that reads a certificate: checks the handle and the output, and runs `reader`.
template <class Reader>
int readCert(const QXXCryptHandle* hCert, const void* out, Reader reader, CallSite site = {}) {
    return withObject<X509>(
        hCert, "hCert", [&](X509* cert) { return out ? reader(cert) : kBadArgument; }, site);
}

}  // namespace vela
