// Checks of one certificate by itself: its validity period, and its names against a pattern.
//
// A pattern is lines of "key=value", all of which must hold; an empty pattern matches. A key names an
// attribute type ("E" is "Email"), and the name must have such an attribute with exactly that value. The keys
// "SN" and "SN!" take a ';'-separated list of serial numbers in hex, which must, or must not, have the
// certificate's.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/x509/certificate.h"

namespace vela {

/// The flags of QXXCrypt_ValidateCertificateEx.
inline constexpr int kValidateTime = 0x10;
inline constexpr int kMatchPrefix = 0x80000;  ///< An attribute need only begin with the pattern's value.

/// The two times that are no count of seconds since 1970.
inline constexpr std::int64_t kTimeNow = 0;
inline constexpr std::int64_t kTimeUnchecked = -1;

enum PatternResult : int { kPatternMalformed = -1, kPatternMatches = 0, kPatternDiffers = 1 };

/// kCertNotTrusted unless the subject matches the pattern, which may be NULL. Then qxxCrypt_CheckValidity,
/// unless the time is negative.
int QXXCrypt_ValidateCertificate(const QXXCryptHandle* hCert, const char* subjectPattern, std::int64_t time);

/// The same with a pattern for the issuer too, and with kValidateTime, at the current time.
int QXXCrypt_ValidateCertificateEx(const QXXCryptHandle* hCert, const char* subjectPattern,
                                   const char* issuerPattern, int flags);

/// kCertNotYetValid or kCertExpired outside the period, whose ends belong to it; kMalformedData when an end
/// cannot be read.
int qxxCrypt_CheckValidity(const X509* cert, std::int64_t time);

/// kKeyUsageNotAllowed when the certificate states its key usage and that lacks one of the `required` bits.
int requireKeyUsage(const QXXCryptHandle* hCert, int required);

PatternResult qxxCrypt_MatchSubjectPattern(const X509* cert, std::string_view pattern, int flags);
PatternResult qxxCrypt_MatchIssuerPattern(const X509* cert, std::string_view pattern, int flags);

/// Compares the bytes of QXXCrypt_CertGetSerialNumber, so a leading "00" counts.
PatternResult qxxCrypt_MatchSerialList(const X509* cert, std::string_view list);

/// Reads hex digits between blanks; of an odd number, the first stands alone. `*size` is the buffer's
/// capacity, then the count of bytes. 0, or -1 for another character or too many bytes.
int qxxCrypt_HexToBytes(const char* text, int length, std::uint8_t* buffer, int* size);

}  // namespace vela
