// ECDH with a private key on a token.
#pragma once

#include <cstdint>

#include "pkcs11/object.h"

namespace vela {

/// With any other selector the result is the shared secret itself.
inline constexpr unsigned kEcdhSha1Kdf = 0x101;

/// Derives `*outLen` bytes, or 32 when that is 0 or `outLen` is NULL, from the private key and the peer's
/// uncompressed point. `*outLen` does not change.
int QXXP11_ECDHComputeKey(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* peerPoint,
                          CK_ULONG peerLen, const std::uint8_t* sharedData, CK_ULONG sharedLen,
                          unsigned kdfSelector, std::uint8_t* out, const CK_ULONG* outLen);

}  // namespace vela
