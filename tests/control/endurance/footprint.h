// What the process holds, counted exactly.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <span>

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

inline Footprint footprint() {
    Footprint held;
    HANDLE heaps[64];
    for (HANDLE heap : std::span(heaps, GetProcessHeaps(std::size(heaps), heaps))) {
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) held.heapBytes += entry.cbData;
        }
    }
    // Wine does not count handles, but hands out the lowest free multiple of four.
    for (ULONG_PTR value = 4; value <= 4096; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++held.handles;
    }
    held.firstFreeThreadSlot = TlsAlloc();
    TlsFree(held.firstFreeThreadSlot);
    return held;
}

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
