// Handles of PKCS#7 messages and of their signer information.
#pragma once

#include "qxcapi/handle.h"

namespace vela {

/// When it encodes DER, kBufferTooSmall does not report the needed length.
const QXXCAPIASN1Method* qxxCAPI_ASN1_PKCS7Method();

/// Its text has no armour.
const QXXCAPIASN1Method* qxxCAPI_ASN1_SignerInfoMethod();

}  // namespace vela
