// Elliptic-curve key agreement, with a key in memory or on a token.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"

namespace vela {

/// With kHashSha1 or kHashSha256 in the flags, `outLength` bytes derived from the shared secret. With any
/// other id, the secret itself, as long as a coordinate of the curve. The caller frees the block with
/// qxxCrypt_free. kUnusableKey unless both keys are EC; a failed agreement gives the token's code or
/// kCallFailed.
int QXXCrypt_ECDHComputeKey(const QXXCryptHandle* hPriKey, const QXXCryptHandle* hEphemeralPubKey,
                            const void* sharedInfo, int sharedInfoLength, int outLength, int flags,
                            std::uint8_t** out);

}  // namespace vela
