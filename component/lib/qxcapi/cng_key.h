// The operations of a private key that CNG holds.
#pragma once

#include <string_view>

#include "qxcapi/key_record.h"
#include "support/bytes.h"
#include "toolkit/core/blob.h"

namespace vela {

/// Hashes the data and signs the digest: by PKCS#1 v1.5 with an RSA key, and with any other as a DER
/// ECDSA-Sig-Value. The PIN may be empty. kBadArgument for an unknown hash id; kCallFailed when CNG fails.
int signWithCng(QXXCAPI_KeyRecord& record, ByteView data, std::string_view pin, unsigned flags,
                QXXCryptBlob& out);

/// PKCS#1 v1.5. kNotSupported without CNG, kUnusableKey for a key that is not RSA; kDecryptionFailed.
int decryptWithCng(QXXCAPI_KeyRecord& record, ByteView cipher, SecretBytes& plain);

}  // namespace vela
