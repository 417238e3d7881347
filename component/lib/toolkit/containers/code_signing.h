// The signature of a code-signing scheme, over a hash that the caller has made of a program file.
#pragma once

#include "support/bytes.h"
#include "toolkit/core/handle.h"

namespace vela {

/// A detached PKCS#7 signature of the bytes of `hash`, with the signer's chain if the store has all of it.
/// The scheme fixes MD5: `hashId`, `programName` and `moreInfoUrl` do not reach the signature.
/// kKeyMismatch when the certificate is another key's; kSigningFailed when the key does not sign.
int QXXCrypt_CodeSignHash(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey,
                          const QXXCryptHandle* hStore, const void* hash, int length, int reserved,
                          const char* programName, const char* moreInfoUrl, int hashId, QXXCryptHandle** out);

/// How the scheme describes a program. Each field is the DER of a primitive [0] element, or empty.
struct OpusInfo {
    Bytes programName;  ///< A BMP string.
    Bytes moreInfoUrl;  ///< An IA5 string.
};

OpusInfo qxxCrypt_OpusInfoNew();

/// Either text may be NULL. Each byte of the name is one character.
OpusInfo qxxCrypt_OpusInfoBuild(const char* programName, const char* moreInfoUrl);

}  // namespace vela
