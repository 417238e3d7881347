// Verifying PKCS#7 signed data. Only the signer at the given index is checked.
#pragma once

#include <openssl/pkcs7.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/core/handle.h"
#include "toolkit/keys/sign_flags.h"
#include "toolkit/x509/chain_verification.h"

namespace vela {

/// The flag that has the signer's chain verified, as kVerifyWithCrls does too. With neither, success means
/// only that the holder of some certificate has signed.
inline constexpr int kVerifyChain = 0x1;

inline constexpr int kNoSignedContent = 5051;
inline constexpr int kSignerNotFound = 5052;

/// With kSignDetached, `content` is what was signed; NULL means that there is none, not that it is empty.
/// Content that the message carries must equal `content`, if that is given, else kContentDiffers.
/// The store, the pattern and both outputs may be NULL; the outputs are NULL after a failure. `checkTime` is
/// that of ChainOptions.
///
/// Fails with kNoSignedContent, kNotSignedData for a message without signers, kSignerNotFound,
/// kIndexOutOfRange, kCertNotTrusted for a subject that does not match, the chain's code (kKeyUsageNotAllowed
/// when the key usages of the signer or of an issuer do not allow signing e-mail), or kSignatureInvalid.
int QXXCrypt_Verify(const QXXCryptHandle* hStore, const QXXCryptHandle* hSignature, const void* content,
                    int length, const char* subjectPattern, int signerIndex, int flags,
                    std::int64_t checkTime, QXXCryptHandle** outSignerInfo, QXXCryptHandle** outSignerCert);

struct VerifyOptions {
    int signerIndex = 0;
    std::string_view subjectPattern;
    std::optional<ByteView> detached;       ///< Verified in place of the content that the message carries.
    STACK_OF(X509) * extraCerts = nullptr;  ///< Searched for signers before the message's own.
    X509_STORE* store = nullptr;
    ChainOptions chain;
    int pkcs7Flags = 0;  ///< OpenSSL's PKCS7_NOVERIFY, PKCS7_NOCHAIN, PKCS7_NOSIGS and PKCS7_TEXT.
};

/// The verification itself, with the codes of QXXCrypt_Verify; the reason of a failure is in OpenSSL's error
/// queue. The content goes to `contentOut`, which may be NULL, only once it has passed. Throws
/// std::bad_alloc.
int qxxCrypt_PKCS7Verify(PKCS7* message, const VerifyOptions& options, BIO* contentOut);

}  // namespace vela
