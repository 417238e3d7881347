// Lists of certificates, which share them by reference count.
#pragma once

#include "toolkit/x509/certificate.h"

namespace vela {

void freeCertList(STACK_OF(X509) * list);

/// Owns a list, and one reference to each of its certificates.
using CertListPtr = Owned<STACK_OF(X509), freeCertList>;

/// One more reference to the certificate; NULL for NULL.
CertPtr shareCert(X509* cert);

/// Lends the end-entity certificate: the only one, else the first whose subject is the issuer of none in the
/// list, itself included. NULL when there is none.
X509* qxxCrypt_FindUserCert(const STACK_OF(X509) * list);

}  // namespace vela
