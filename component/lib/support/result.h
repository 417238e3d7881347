// Result codes. Every operation that can fail returns an int, and one numeric space serves the whole system.
// The codes here are those that several libraries share; a library's own codes are in its own header.
#pragma once

/// Returns from the enclosing function with the result of `call`, unless that is kOk.
#define QX_TRY(call)                                                      \
    do {                                                                  \
        if (const int tried = (call); tried != ::vela::kOk) return tried; \
    } while (false)

namespace vela {

inline constexpr int kOk = 0;

// Calls and their arguments.
inline constexpr int kCallFailed = 5001;
inline constexpr int kOutOfMemory = 5002;
inline constexpr int kBufferTooSmall = 5003;
inline constexpr int kNotSupported = 5004;
inline constexpr int kBadArgument = 5005;
inline constexpr int kWrongHandleType = 5006;
inline constexpr int kBadBase64 = 5008;
inline constexpr int kBadHex = 5009;

// Certificates and revocation.
inline constexpr int kCertExpired = 5011;
inline constexpr int kCertNotYetValid = 5012;
inline constexpr int kCertNotTrusted = 5014;
inline constexpr int kIssuerNotFound = 5015;
inline constexpr int kCertSignatureInvalid = 5016;
inline constexpr int kKeyUsageNotAllowed = 5017;
inline constexpr int kCertRevoked = 5020;  ///< Plus the revocation reason, 0 to 8.
inline constexpr int kCrlExpired = 5030;
inline constexpr int kCrlNotYetValid = 5031;
inline constexpr int kNoCrl = 5032;
inline constexpr int kCrlSignatureInvalid = 5034;

// Signatures.
inline constexpr int kNoSignerInfo = 5035;
inline constexpr int kSignatureInvalid = 5036;
inline constexpr int kContentDiffers = 5037;

// Data that is not what it should be.
inline constexpr int kNotCertificate = 5040;
inline constexpr int kNotCrl = 5041;
inline constexpr int kNotPkcs7 = 5042;
inline constexpr int kUnusableKey = 5043;
inline constexpr int kNotCertRequest = 5044;
inline constexpr int kMalformedData = 5045;
inline constexpr int kNotPkcs12 = 5046;
inline constexpr int kNotFound = 5050;
inline constexpr int kNotSignedData = 5053;

// Keys and their operations.
inline constexpr int kKeyMismatch = 5060;
inline constexpr int kSigningFailed = 5061;
inline constexpr int kSignatureUnreadable = 5062;
inline constexpr int kEncryptionFailed = 5063;
inline constexpr int kDecryptionFailed = 5064;
inline constexpr int kKeyConstructionFailed = 5065;
inline constexpr int kWrongPassword = 5071;

// Lists.
inline constexpr int kIndexOutOfRange = 5101;

// Files.
inline constexpr int kUnusableFile =
    5006;  ///< Empty, or not to be opened for a reason that has no code below.
inline constexpr int kFileNotFound = 5902;
inline constexpr int kBadPath = 5903;
inline constexpr int kBadNetworkPath = 5904;
inline constexpr int kLogonFailure = 5905;
inline constexpr int kAccessDenied = 5906;

}  // namespace vela
