// Listing the token's certificates, and choosing the one to sign or to decrypt with.
#pragma once

#include "pkcs11/object_list.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kNoUsableCertificate = 5010;

// The bits of a method's flags that the choice reads.
inline constexpr int kFlagByNotAfter = 0x04;  ///< The latest to expire wins, not the latest to begin.
inline constexpr int kFlagValidNow = 0x10;    ///< A signing certificate must be in its validity period.
inline constexpr int kFlagCert1First = 0x80;  ///< A certificate labelled "cert1" is the only one listed.

/// Certificates of the token, and the one that was chosen.
struct CertificateChoice {
    static constexpr int kNone = -1;

    QXXP11_ObjectList certs;
    int selected = kNone;

    /// NULL when there is none.
    const QXXP11_Object* chosen() const { return selected == kNone ? nullptr : &certs[selected]; }
};

/// The certificates that can be read without a login.
int QXXVELA_ListCerts(QXXP11_Session& session, int flags, QXXP11_ObjectList& out);

/// Chooses the one certificate with this label.
int QXXVELA_GetCert(QXXP11_Session& session, const char* label, CertificateChoice& out);

/// The latest certificate with the key usage, and of equals the first. For KU_DIGITAL_SIGNATURE the search
/// ends with the first candidate that lacks keyEncipherment. When there is none, the result is the reason why
/// the last certificate could not be read or was not valid, else kNoUsableCertificate.
int chooseLatest(const QXXP11_ObjectList& certs, int wantedUsage, int flags, int& selected);

/// The one labelled "cert1", untested; else the latest with digitalSignature.
int QXXVELA_GetCertKUSign(QXXP11_Session& session, int flags, CertificateChoice& out);

/// The latest with dataEncipherment.
int QXXVELA_GetCertKUEncrypt(QXXP11_Session& session, int flags, CertificateChoice& out);

}  // namespace vela
