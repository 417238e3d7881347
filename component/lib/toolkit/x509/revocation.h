// What a CRL says about a certificate.
#pragma once

#include <openssl/x509.h>

#include <cstdint>
#include <optional>

namespace vela {

/// The verify error of a revoked certificate is this plus its CRL entry's reason, 0 to 6 or 8. With any other
/// reason, or none, it is X509_V_ERR_CERT_REVOKED.
enum QXXCryptRevocationReason : int { kRevokedForReason = 4000 };

/// Whether the toolkit has a code for this CRL reason: 0 to 6, and 8.
bool isReportedReason(long reason);

/// The entry's reason; CRL_REASON_NONE when it gives none.
long reasonOf(const X509_REVOKED* entry);

/// X509_V_OK when the CRL does not list the certificate. Otherwise that verify error, and the date of the
/// revocation if it can be read.
int qxxCrypt_CheckRevoked(X509_CRL* crl, const X509* cert, std::optional<std::int64_t>& date);

/// Whether the CRL would list the certificate if that were revoked, as an issuer may split its CRL into
/// several by their issuingDistributionPoint. One of only some reasons, of attribute certificates, or of
/// other issuers' certificates too (an indirect CRL) covers none.
bool crlCovers(const X509_CRL* crl, X509* cert);

/// X509_V_OK when the issuer's CRL, which covers the certificate, is current, does not revoke it, and can be
/// relied on for that; else the verify error. A revocation after `checkTime` does not count.
int checkAgainstCrl(X509_CRL* crl, X509* issuer, X509* cert, std::optional<std::int64_t> checkTime);

}  // namespace vela
