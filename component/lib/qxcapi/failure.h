// How the CryptoAPI toolkit fails: its own result codes, and its log lines, which are all at ERROR.
#pragma once

#include <utility>

#include "support/call_site.h"
#include "support/guard.h"

namespace vela {

inline constexpr int kHashNotProvided = 5067;
inline constexpr int kCancelledByUser = 5070;
inline constexpr int kPinBlocked = 5072;
inline constexpr int kNoProvider = 5203;
inline constexpr int kKeyNeedsPin = 5909;  ///< The provider refused the PIN when asked for the key's size.

/// Logs that `call` failed, with the system error, which stays as it was. Returns kCallFailed.
int callFailed(const char* source, const char* call, CallSite site = {});

/// The same for a CNG call, which returns its error. kOk, and no line, for a `status` of 0.
int checkStatus(const char* source, const char* call, long status, CallSite site = {});

/// Logs a failure that has no system error.
void logFailure(const char* source, const char* text, CallSite site = {});

/// The guard of a public function, which also logs exhausted memory.
template <class Body>
int guarded(const char* source, Body&& body, CallSite site = {}) noexcept {
    const int result = guarded(std::forward<Body>(body));
    if (result == kOutOfMemory) logFailure(source, "malloc NULL", site);
    return result;
}

}  // namespace vela
