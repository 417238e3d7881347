// What the process holds, counted exactly.
#pragma once

#include <windows.h>

#include <cstddef>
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

/// OLE Automation keeps freed strings, which would count as leaks. The 32-bit import library lacks the
/// switch.
inline void stopCachingStrings() {
    findExport<void(WINAPI*)()>(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache")();
}

}  // namespace vela::test
