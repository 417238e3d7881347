// Asking an OCSP responder (RFC 6960) for the status of a certificate. The calls block on the network.
//
// A request is signed when `hSignKey` is given, and then carries `hSignerCert`, which may be NULL too.
// `hResponderCert` is the one signer to accept; without it, see qxxCrypt_OCSPBasicVerify. The result is kOk
// only for a certificate that is good; the other codes are those of ocsp_response.h and ocsp_transport.h.
#pragma once

#include "toolkit/x509/ocsp_response.h"
#include "toolkit/x509/ocsp_transport.h"

namespace vela {

/// A request with a fresh nonce; kIssuerNotFound unless the store has the subject's issuer. The URL must not
/// be empty, but neither it nor the signer goes into the request.
int QXXCrypt_CreateOCSPRequest(const QXXCryptHandle* hSignerCert, const QXXCryptHandle* hSubject,
                               const QXXCryptHandle* hStore, const char* url, int reserved,
                               QXXCryptHandle** out);

/// Makes such a request and sends it. `rawResponse`, which may be NULL, gets the answer as base64 without
/// line breaks before it is checked: free it whatever the result.
int QXXCrypt_OCSPVerifyCert(const QXXCryptHandle* hSignerCert, const QXXCryptHandle* hSignKey,
                            const QXXCryptHandle* hSubject, const QXXCryptHandle* hStore,
                            const QXXCryptHandle* hResponderCert, const char* url, int reserved,
                            QXXCryptBlob* rawResponse);

/// Sends a given request, and checks the answer for its first certificate and any nonce. There is no store
/// here, so without `hResponderCert` the response must carry the issuer. `*outResponse` gets every response
/// that is no refusal, before it is checked, and is NULL otherwise.
int QXXCrypt_OCSPVerifyCertByOCSPReq(QXXCryptHandle* hRequest, const QXXCryptHandle* hSignerCert,
                                     const QXXCryptHandle* hSignKey, const QXXCryptHandle* hResponderCert,
                                     const char* url, int reserved, QXXCryptHandle** outResponse);

}  // namespace vela
