// Handing a smart card's PIN to the CryptoAPI provider of a key.
#pragma once

#include <cstdint>

#include "qxcapi/handle.h"

namespace vela {

/// The provider is given no PIN, which makes it forget the one that it has.
inline constexpr unsigned kCapiForgetPin = 0x1000;

/// Does nothing for a NULL or empty PIN. Once any provider has accepted a PIN, it also does nothing for the
/// rest of the process, whatever the key, except with kCapiForgetPin. kWrongPassword, kPinBlocked.
int QXXCAPI_SetPrivateKeyPin(const QXXCAPIHandle* hKey, const char* pin, unsigned flags);

/// kWrongPassword or kPinBlocked when the Windows error is a card's refusal of the PIN, else `otherwise`.
int pinErrorCode(std::uint32_t systemError, int otherwise);

}  // namespace vela
