// The public key of a certificate, as a key handle.
#pragma once

#include "qxcapi/handle.h"

namespace vela {

/// The key, in the provider that the certificate is linked to; without such a link, as qxxGetPublicKey.
/// kNoProvider when that provider or its container cannot be had.
int QXXCAPI_GetCertPublicKey(const QXXCAPIHandle* hCert, QXXCAPIHandle** out);

/// The key, in the default provider. kCallFailed for a key that is not RSA.
int qxxGetPublicKey(const QXXCAPIHandle* hCert, QXXCAPIHandle** out);

}  // namespace vela
