#pragma once

namespace vela {

/// The flags of the key operations and of signing. Their low four bits are a QXXCryptHashAlg.
using QXXCryptSignFlags = int;

// The RSA padding, which is PKCS#1 v1.5 without these. OAEP and PSS use the hash for MGF1 too.
inline constexpr QXXCryptSignFlags kPaddingNone = 0x10;
inline constexpr QXXCryptSignFlags kPaddingOaep = 0x40;  ///< With an empty label.
inline constexpr QXXCryptSignFlags kPaddingPss = 0x80;   ///< With a salt as long as the digest.
inline constexpr QXXCryptSignFlags kPaddingMask = 0xF0;

// PKCS#7 signing.
inline constexpr QXXCryptSignFlags kSignNoCertificates = 0x100;
inline constexpr QXXCryptSignFlags kSignAddChain = 0x200;
inline constexpr QXXCryptSignFlags kSignAttributes = 0x400;
inline constexpr QXXCryptSignFlags kSignDetached = 0x4000;

// Raw signing and verification.
inline constexpr QXXCryptSignFlags kSignHashFirst = 0x10000;   ///< The input is data, not its digest.
inline constexpr QXXCryptSignFlags kSignBareDigest = 0x20000;  ///< No DigestInfo goes around the digest.

}  // namespace vela
