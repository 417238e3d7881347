// The mutexes that keep the card work of a logon session's processes apart.
#pragma once

#include <windows.h>

#include "support/owned.h"

namespace vela {

enum class Mutex { kNone, kToken, kLogin };

inline constexpr DWORD kLongestWaitMs = 300'000;

/// Holds the mutex for the length of its scope, if it can be had in time. The scope runs either way: a page
/// left with its PIN dialog open must not stop every other one for good.
class NamedLock {
public:
    explicit NamedLock(Mutex mutex, DWORD waitMs = kLongestWaitMs);

private:
    Owned<void, CloseHandle> handle_;
    Owned<void, ReleaseMutex> held_;
};

}  // namespace vela
