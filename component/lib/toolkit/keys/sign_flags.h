#pragma once

namespace vela {

/// The flags of the key operations and of signing. Their low four bits are a QXXCryptHashAlg.
enum QXXCryptSignFlags : int {
    // The RSA padding, which is PKCS#1 v1.5 without these. OAEP and PSS use the hash for MGF1 too.
    kPaddingNone = 0x10,
    kPaddingOaep = 0x40,  ///< With an empty label.
    kPaddingPss = 0x80,   ///< With a salt as long as the digest.
    kPaddingMask = 0xF0,

    // PKCS#7 signing.
    kSignNoCertificates = 0x100,
    kSignAddChain = 0x200,
    kSignAttributes = 0x400,
    kSignDetached = 0x4000,

    // Raw signing and verification.
    kSignHashFirst = 0x10000,   ///< The input is data, not its digest.
    kSignBareDigest = 0x20000,  ///< No DigestInfo goes around the digest.
};

}  // namespace vela
