// Checking an OCSP response. Nothing here uses the network.
#pragma once

#include <optional>

#include "toolkit/x509/ocsp_signer.h"

namespace vela {

inline constexpr int kOcspNoResponseBytes = 5412;
inline constexpr int kOcspNotBasic = 5413;
inline constexpr int kOcspUndecodable = 5414;
inline constexpr int kOcspCertNotListed = 5415;
inline constexpr int kOcspStatusUnknown = 5416;
inline constexpr int kOcspBadNonce = 5418;

// The responder's refusals.
inline constexpr int kOcspMalformedRequest = 5420;
inline constexpr int kOcspInternalError = 5421;
inline constexpr int kOcspTryLater = 5422;
inline constexpr int kOcspSignatureRequired = 5423;
inline constexpr int kOcspUnauthorized = 5424;
inline constexpr int kOcspOtherRefusal = 5425;

using OcspBasicPtr = Owned<OCSP_BASICRESP, OCSP_BASICRESP_free>;

/// What a response must answer.
struct OcspQuestion {
    OcspSubject subject{};            ///< Without an id, the first single response decides.
    X509* responder = nullptr;        ///< The one signer to accept; NULL: see qxxCrypt_OCSPBasicVerify.
    std::optional<ByteView> nonce{};  ///< Without its tag and length.
};

/// Gives the response if its status is successful; else kOcspUndecodable or the refusal.
int decodeOcspResponse(ByteView der, OcspResponsePtr& out);

/// Checks the signature, the responder and the nonce, and gives the certificate's status: kOk for good,
/// kCertRevoked plus the reason, kOcspStatusUnknown or kOcspCertNotListed. The response's times are not read.
int checkOcspResponse(OCSP_RESPONSE* response, const OcspQuestion& question);

/// The two together, for a response to any request. `hResponderCert` may be NULL. The result is the status of
/// whichever certificate the response names first.
int qxxCrypt_OCSPCheckResponse(const QXXCryptHandle* hResponderCert, int length, const void* der);

/// Unpacks the basic response: kOcspNoResponseBytes, kOcspNotBasic or kOcspUndecodable.
int qxxCrypt_OCSPGetBasic(OCSP_RESPONSE* response, OcspBasicPtr& out);

/// The same, once it has passed qxxCrypt_OCSPBasicVerify.
int qxxCrypt_OCSPGetVerifiedBasic(OCSP_RESPONSE* response, const QXXCryptHandle* hPubKey,
                                  const OcspSubject& subject, OcspBasicPtr& out);

/// The nonce in one of a message's extensions, which may be NULL, without its tag and length.
std::optional<ByteView> nonceIn(X509_EXTENSION* extension);

}  // namespace vela
