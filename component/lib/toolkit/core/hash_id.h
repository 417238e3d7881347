#pragma once

namespace vela {

/// The low four bits of hash and sign flags.
enum QXXCryptHashAlg : int {
    kHashDefault = 0,  ///< SHA-1.
    kHashMd5 = 1,
    kHashSha1 = 2,
    kHashSha224 = 3,
    kHashSha256 = 4,
    kHashSha384 = 5,
    kHashSha512 = 6,
};

inline constexpr int kHashIdMask = 0x0F;

}  // namespace vela
