#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// The DER of a new PKCS#12 with OpenSSL's default protection, in a block for qxxCrypt_free. kKeyMismatch
/// when the certificate is of another key of the same algorithm; kUnusableKey for any other failure, a key on
/// a token among them.
int qxxCrypt_P12Create(const QXXCryptHandle* hKey, const QXXCryptHandle* hCert,
                       const QXXCryptHandle* const* extraCerts, int extraCount, char** der, int* derLength,
                       const char* password);

}  // namespace vela
