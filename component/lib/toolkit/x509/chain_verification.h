// Verifying a certificate's chain against a store. OpenSSL builds the chain and checks its constraints; the
// signatures, the validity periods and the CRLs are the toolkit's own final pass.
#pragma once

#include <cstdint>

#include "toolkit/x509/revocation.h"
#include "toolkit/x509/store.h"

namespace vela {

/// The flag that adds the CRL checks. The certificate's own issuer must then have a CRL that covers it (see
/// qxxCrypt_GetCRL); those above it need not, but a CRL of theirs in the store fails the chain as it would at
/// the end entity when it cannot be used: out of date, not signed by the issuer's key, of an issuer without
/// cRLSign, or with an unknown critical extension.
inline constexpr int kVerifyWithCrls = 0x2;

struct ChainOptions {
    bool withCrls = false;
    /// Seconds since 1970; the current time unless it is above 0. A revocation after it does not count, but a
    /// CRL must always be current.
    std::int64_t checkTime = 0;
    /// More certificates that may serve as links, though never as the root.
    STACK_OF(X509) * untrusted = nullptr;
    /// OpenSSL's X509_PURPOSE_ number of what the certificate is used for, which it and its issuers must
    /// allow by their key usages; any for 0.
    int purpose = 0;
};

/// X509_V_OK, or the verify error: an X509_V_ERR_ number or a QXXCryptRevocationReason. Throws
/// std::bad_alloc, or std::invalid_argument for a purpose that OpenSSL does not know.
int verifyChain(X509_STORE* store, X509* cert, const ChainOptions& options);

/// The result code for a verify error: kOk, one of kCertExpired to kCrlSignatureInvalid, or for the rest,
/// kCallFailed.
int resultOfVerifyError(int error);

/// The two together.
int QXXCrypt_VerifyCertChain(const QXXCryptHandle* hCert, const QXXCryptHandle* hStore, int flags,
                             int checkTime);

}  // namespace vela
