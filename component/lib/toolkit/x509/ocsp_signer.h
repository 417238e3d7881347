// Who has signed a basic OCSP response, and whether they may (RFC 6960, 4.2.2.2).
#pragma once

#include <vector>

#include "toolkit/x509/ocsp_message.h"

namespace vela {

inline constexpr int kOcspResponderNameDiffers = 5417;

/// The certificate that a response is to speak for.
struct OcspSubject {
    const OCSP_CERTID* id = nullptr;  ///< NULL: each that the response names.
    X509* issuer = nullptr;           ///< NULL: the response must carry it.
};

/// Verifies the signature with `hPubKey`: kOcspNotSigned without one, kSigningFailed for a bad one.
///
/// Without a key the signer must be the subject's issuer, or hold a current certificate from that issuer for
/// signing OCSP responses, which the response carries; else kOcspNoSignerCert.
int qxxCrypt_OCSPBasicVerify(OCSP_BASICRESP* basic, const QXXCryptHandle* hPubKey,
                             const OcspSubject& subject);

/// kOk when the response names this certificate as its responder; else kOcspResponderNameDiffers, or when it
/// names a key, kSignatureInvalid.
int checkResponderId(const OCSP_BASICRESP* basic, const X509* cert);

/// Compares the two hashes of the issuer and the serial number; 0 when they are equal.
int qxxCrypt_OCSPCertIDCompare(const OCSP_CERTID* a, const OCSP_CERTID* b);

/// Lends the single responses.
std::vector<OCSP_SINGLERESP*> singleResponsesOf(OCSP_BASICRESP* basic);

}  // namespace vela
