// Result codes. Every operation that can fail returns an int, and one numeric space serves the whole system.
// The codes here are those that several libraries share; a library's own codes are in its own header.
#pragma once

/// Returns from the enclosing function with the result of `call`, unless that is kOk.
#define QX_TRY(call)                                                      \
    do {                                                                  \
        if (const int tried = (call); tried != ::vela::kOk) return tried; \
    } while (false)

namespace vela {

/// Plain ints, because a script also gets the codes of Windows and of the card's module.
using QXXCryptError = int;
using VelaResultCode = int;  ///< One that the control sets itself.

inline constexpr QXXCryptError kOk = 0;

// Calls and their arguments.
inline constexpr QXXCryptError kCallFailed = 5001;
inline constexpr QXXCryptError kOutOfMemory = 5002;
inline constexpr QXXCryptError kBufferTooSmall = 5003;
inline constexpr QXXCryptError kNotSupported = 5004;
inline constexpr QXXCryptError kBadArgument = 5005;
inline constexpr QXXCryptError kWrongHandleType = 5006;
inline constexpr QXXCryptError kBadBase64 = 5008;
inline constexpr QXXCryptError kBadHex = 5009;

// Certificates and revocation.
inline constexpr QXXCryptError kCertExpired = 5011;
inline constexpr QXXCryptError kCertNotYetValid = 5012;
inline constexpr QXXCryptError kCertNotTrusted = 5014;
inline constexpr QXXCryptError kIssuerNotFound = 5015;
inline constexpr QXXCryptError kCertSignatureInvalid = 5016;
inline constexpr QXXCryptError kKeyUsageNotAllowed = 5017;
inline constexpr QXXCryptError kCertRevoked = 5020;  ///< Plus the revocation reason, 0 to 8.
inline constexpr QXXCryptError kCrlExpired = 5030;
inline constexpr QXXCryptError kCrlNotYetValid = 5031;
inline constexpr QXXCryptError kNoCrl = 5032;
inline constexpr QXXCryptError kCrlSignatureInvalid = 5034;

// Signatures.
inline constexpr QXXCryptError kNoSignerInfo = 5035;
inline constexpr QXXCryptError kSignatureInvalid = 5036;
inline constexpr QXXCryptError kContentDiffers = 5037;

// Data that is not what it should be.
inline constexpr QXXCryptError kNotCertificate = 5040;
inline constexpr QXXCryptError kNotCrl = 5041;
inline constexpr QXXCryptError kNotPkcs7 = 5042;
inline constexpr QXXCryptError kUnusableKey = 5043;
inline constexpr QXXCryptError kNotCertRequest = 5044;
inline constexpr QXXCryptError kMalformedData = 5045;
inline constexpr QXXCryptError kNotPkcs12 = 5046;
inline constexpr QXXCryptError kNotFound = 5050;
inline constexpr QXXCryptError kNotSignedData = 5053;

// Keys and their operations.
inline constexpr QXXCryptError kKeyMismatch = 5060;
inline constexpr QXXCryptError kSigningFailed = 5061;
inline constexpr QXXCryptError kSignatureUnreadable = 5062;
inline constexpr QXXCryptError kEncryptionFailed = 5063;
inline constexpr QXXCryptError kDecryptionFailed = 5064;
inline constexpr QXXCryptError kKeyConstructionFailed = 5065;
inline constexpr QXXCryptError kWrongPassword = 5071;

// Lists.
inline constexpr QXXCryptError kIndexOutOfRange = 5101;

// Files.
inline constexpr QXXCryptError kUnusableFile = 5006;  ///< Empty, or unopened for a reason not named below.
inline constexpr QXXCryptError kFileNotFound = 5902;
inline constexpr QXXCryptError kBadPath = 5903;
inline constexpr QXXCryptError kBadNetworkPath = 5904;
inline constexpr QXXCryptError kLogonFailure = 5905;
inline constexpr QXXCryptError kAccessDenied = 5906;

}  // namespace vela
