// OCSP requests and responses as handles.
#pragma once

#include <openssl/ocsp.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using OcspRequestPtr = Owned<OCSP_REQUEST, OCSP_REQUEST_free>;
using OcspResponsePtr = Owned<OCSP_RESPONSE, OCSP_RESPONSE_free>;

/// Data that is no request gives kMalformedData.
const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPRequestMethod();

template <>
struct HandleTraits<OCSP_REQUEST> : HeldAs<kHandleOcspRequest, qxxCrypt_ASN1_OCSPRequestMethod> {};

/// Data that is no response gives kMalformedData.
const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPResponseMethod();

template <>
struct HandleTraits<OCSP_RESPONSE> : HeldAs<kHandleOcspResponse, qxxCrypt_ASN1_OCSPResponseMethod> {};

}  // namespace vela
