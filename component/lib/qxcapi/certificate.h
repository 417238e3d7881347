// Certificate handles.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include "qxcapi/handle.h"

namespace vela {

const QXXCAPIASN1Method* qxxCAPI_ASN1_CertMethod();

/// Checks a certificate argument and lends its context.
inline int unwrapCertificate(const QXXCAPIHandle* hCert, PCCERT_CONTEXT& cert) {
    return unwrap(hCert, kCapiCertificate, cert);
}

}  // namespace vela
