// What the process holds, counted exactly.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/library.h"

namespace vela::test {

struct Footprint {
    std::size_t heapBytes = 0;
    std::size_t handles = 0;
    DWORD firstFreeThreadSlot = 0;

    bool operator==(const Footprint&) const = default;

    friend std::ostream& operator<<(std::ostream& out, const Footprint& held) {
        return out << held.heapBytes << " bytes, " << held.handles << " handles, thread slot "
                   << held.firstFreeThreadSlot;
    }
};

/// The heaps of the process. The answer of each call says how many there are, which may have grown since the
/// last.
inline std::vector<HANDLE> processHeaps() {
    std::vector<HANDLE> heaps;
    for (DWORD count = GetProcessHeaps(0, nullptr); count > heaps.size();) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
        if (count < heaps.size()) heaps.resize(count);
    }
    return heaps;
}

/// Numbers past the last handle found that are still tried, in case handles that were closed left a gap below
/// one that stays open. A handle takes the lowest free number, so only a gap that wide would hide one.
constexpr std::uintptr_t kHandleGap = 4096;

/// How many handles the process holds: the numbers from 4 by fours that name one. The system's list of the
/// handles of every process is not asked for, as Wine 8's server crashes on it whenever a program of the
/// prefix that a host command started has none yet, and so ends every program of the prefix.
inline std::size_t processHandles() {
    std::size_t held = 0;
    for (std::uintptr_t value = 4, unused = 0; unused < kHandleGap; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++held;
            unused = 0;
        } else {
            ++unused;
        }
    }
    return held;
}

inline Footprint footprint() {
    Footprint held;
    for (HANDLE heap : processHeaps()) {
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) held.heapBytes += entry.cbData;
        }
    }
    held.handles = processHandles();
    held.firstFreeThreadSlot = TlsAlloc();
    TlsFree(held.firstFreeThreadSlot);
    return held;
}

/// A thread that the system makes, ended with the scope. The host's own thread library would make an event
/// the first time that two of its threads met on one of its locks, which is no handle of the DLL's.
class SystemThread {
public:
    explicit SystemThread(std::function<void()> work)
        : work_{std::move(work)}, thread_{CreateThread(nullptr, 0, run, this, 0, nullptr)} {
        if (!thread_) throw std::runtime_error("CreateThread failed");
    }
    ~SystemThread() {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

private:
    static DWORD WINAPI run(void* self) {
        static_cast<SystemThread*>(self)->work_();
        return 0;
    }

    std::function<void()> work_;
    HANDLE thread_;
};

/// Prints how much each count rose from `before` to `after`, for the figures of a run.
inline void printGrowth(const char* what, const Footprint& before, const Footprint& after) {
    const auto rise = [](std::size_t from, std::size_t to) {
        return static_cast<long long>(to) - static_cast<long long>(from);
    };
    std::printf("%s: %+lld bytes, %+lld handles, %+lld thread slots\n", what,
                rise(before.heapBytes, after.heapBytes), rise(before.handles, after.handles),
                rise(before.firstFreeThreadSlot, after.firstFreeThreadSlot));
}

/// The short count, which is more than a process could once bear, or with VELA_SOAK set (`make soak`) the
/// long one.
inline int repeats(int inCi, int inSoak) {
    return std::getenv("VELA_SOAK") ? inSoak : inCi;
}

/// OLE Automation keeps freed strings, which would count as leaks. The 32-bit import library lacks the
/// switch.
inline void stopCachingStrings() {
    findExport<void(WINAPI*)()>(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache")();
}

}  // namespace vela::test
