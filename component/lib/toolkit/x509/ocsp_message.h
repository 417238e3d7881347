// OCSP requests and responses as handles.
#pragma once

#include <openssl/ocsp.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

inline constexpr int kOcspNotSigned = 5410;
inline constexpr int kOcspNoSignerCert = 5411;

using OcspCertIdPtr = Owned<OCSP_CERTID, OCSP_CERTID_free>;
using OcspRequestPtr = Owned<OCSP_REQUEST, OCSP_REQUEST_free>;
using OcspResponsePtr = Owned<OCSP_RESPONSE, OCSP_RESPONSE_free>;

/// Data that is no request gives kMalformedData. Verifying without a key uses that of the signature's first
/// certificate (kOcspNoSignerCert); it fails with kOcspNotSigned or, for a bad signature, kSigningFailed.
const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPRequestMethod();

template <>
struct HandleTraits<OCSP_REQUEST> : HeldAs<kHandleOcspRequest, qxxCrypt_ASN1_OCSPRequestMethod> {};

/// Replaces the request's signature by one that carries `signer`, unless that is NULL. After kSigningFailed
/// the request is as it was.
int signOcspRequest(OCSP_REQUEST* request, X509* signer, const QXXCryptHandle* hKey, int hashId);

/// Data that is no response gives kMalformedData. Verifying is qxxCrypt_OCSPGetVerifiedBasic.
const QXXCryptASN1Method* qxxCrypt_ASN1_OCSPResponseMethod();

template <>
struct HandleTraits<OCSP_RESPONSE> : HeldAs<kHandleOcspResponse, qxxCrypt_ASN1_OCSPResponseMethod> {};

}  // namespace vela
