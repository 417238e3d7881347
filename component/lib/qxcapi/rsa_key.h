// RSA keys, between DER and CryptoAPI. An imported key goes into one of two key containers that every
// process of the user shares. A private key stays there until the next import takes its place.
#pragma once

#include "qxcapi/key_record.h"
#include "support/bytes.h"

namespace vela {

/// From an RSAPrivateKey and a SubjectPublicKeyInfo. NULL when the DER is malformed, a number does not fit
/// CryptoAPI's field for it, or the provider refuses the key.
KeyRecordPtr qxxCAPI_ImportRSAPrivateKey(ByteView der);
KeyRecordPtr qxxCAPI_ImportRSAPublicKey(ByteView der);

/// To the same two forms. kMalformedData when the provider does not give the key out.
int qxxCAPI_ExportRSAPrivateKey(const QXXCAPI_KeyRecord& record, SecretBytes& der);
int qxxCAPI_ExportRSAPublicKey(const QXXCAPI_KeyRecord& record, SecretBytes& der);

}  // namespace vela
