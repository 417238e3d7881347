// The result codes of the PKCS#11 layer. Each of its public functions gives kOk, kBadArgument for a NULL
// record or output, kOutOfMemory, one of the layer's own codes, or the module's answer as QXXP11_ErrorCode
// maps it.
#pragma once

#include "pkcs11/cryptoki.h"
#include "support/guard.h"

namespace vela {

// The module's answers on which callers act.
inline constexpr int kP11FunctionFailed = 9005;
inline constexpr int kP11MechanismInvalid = 9034;
inline constexpr int kP11PinIncorrect = 9039;
inline constexpr int kP11PinLocked = 9043;
inline constexpr int kP11SessionHandleInvalid = 9046;
inline constexpr int kP11TokenNotPresent = 9056;
inline constexpr int kP11AlreadyLoggedIn = 9062;
inline constexpr int kP11NotLoggedIn = 9063;

// The layer's own.
inline constexpr int kP11NoSuchObject = 9100;
inline constexpr int kP11SeveralObjects = 9102;
inline constexpr int kP11ModuleNotLoadable = 9110;
inline constexpr int kP11NoModule = 9111;
inline constexpr int kP11SlotOutOfRange = 9112;
inline constexpr int kP11UnknownError = 9999;

/// Numbers the return values of Cryptoki 2.10 from 9001. Result codes and vendors' values pass unchanged;
/// anything else is kP11UnknownError. `functionName` is for the log.
int QXXP11_ErrorCode(const char* functionName, CK_RV rv);

/// The guard of the layer's public functions. The body gives a Cryptoki value or a result code.
template <class Body>
int mapped(const char* functionName, Body&& body) noexcept {
    return guarded([&] { return QXXP11_ErrorCode(functionName, body()); });
}

}  // namespace vela
