// The numbers that the XML signature engine speaks in, and the table through which it reaches cryptography.
#pragma once

#include <cstdint>

#include "support/result.h"

namespace vela {

// The engine's own result codes.
inline constexpr int kXmlError = 5080;  ///< Not well-formed, beyond a limit, or lacking a required element.
inline constexpr int kUnknownCodePage = 5090;
inline constexpr int kDigestMismatch = 5909;
inline constexpr int kUnknownCanonicalization = 7717;
inline constexpr int kUnknownSignatureMethod = 7718;
inline constexpr int kUnknownDigestMethod = 7719;

/// A character that the document's encoding cannot hold stands where XML allows no character reference.
inline constexpr int kUnwritableCharacter = 5002;
/// There is nothing to digest, or a callback handed out nothing.
inline constexpr int kEmptyData = 5002;
/// Where a new Signature is to go into a text: its bytes are not valid in the code page that it declares.
inline constexpr int kUnconvertibleText = 5002;

enum DsigAlgorithm : int {
    kDsigSha1 = 11,
    kDsigSha224 = 12,
    kDsigSha256 = 13,
    kDsigSha384 = 14,
    kDsigSha512 = 15,
    kDsigBase64 = 21,
    kDsigDsaSha1 = 41,
    kDsigRsaSha1 = 42,
    kDsigRsaSha256 = 43,
    kDsigRsaSha384 = 44,
    kDsigRsaSha512 = 45,
    kDsigRsaMd5 = 46,
    kDsigC14n = 51,
    kDsigC14nWithComments = 52,
    kDsigEnveloped = 61,
    kDsigXPath = 62,
    kDsigXslt = 63,
};

enum DsigReferenceType : int { kDsigUntyped = 0, kDsigToManifest = 1, kDsigToObject = 2 };

enum DsigRetrievalType : int {
    kDsigRetrieveUntyped = 100,
    kDsigRetrieveDsaKeyValue = 101,
    kDsigRetrieveRsaKeyValue = 102,
    kDsigRetrieveX509Data = 103,
    kDsigRetrievePgpData = 104,
    kDsigRetrieveSpkiData = 105,
    kDsigRetrieveMgmtData = 106,
};

enum DsigX509ItemKind : int {
    kDsigX509Ski = 111,
    kDsigX509SubjectName = 112,
    kDsigX509Certificate = 113,
    kDsigX509Crl = 114,
};

/// Kinds of data source. Every value but kDsigSourceHttp is local.
enum DsigSourceKind : int { kDsigSourceLocal = 0, kDsigSourceHttp = 3 };

/// The engine holds no key and computes no digest. A slot's failure is the engine's result, unchanged; a slot
/// that is needed and NULL is kBadArgument. The table is the caller's and must outlive its use.
struct DsigCryptoCallbacks {
    /// Takes back, once, each buffer that `digest` or `sign` handed out.
    void (*free)(void* buffer);
    int (*digest)(int algorithm, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out);
    /// Hashes the data and signs it.
    int (*sign)(int algorithm, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out);
    /// kSignatureInvalid for a signature that does not match.
    int (*verify)(int algorithm, int length, const std::uint8_t* data, int signatureLength,
                  const std::uint8_t* signature);
};

}  // namespace vela
