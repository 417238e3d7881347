// What the process holds, counted exactly.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <span>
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

/// How many handles the process holds: those that the system lists as ours, whatever their values.
inline std::size_t processHandles() {
    struct Entry {
        void* object;
        ULONG_PTR process;
        ULONG_PTR value;
        ULONG access;
        USHORT creatorBackTrace;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    constexpr int kExtendedHandleInformation = 64;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
    const auto query = findExport<Query>(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
    std::vector<std::byte> answer(1 << 16);
    for (ULONG needed = 0;;) {
        const LONG status =
            query(kExtendedHandleInformation, answer.data(), static_cast<ULONG>(answer.size()), &needed);
        if (status != kLengthMismatch) {
            if (status != 0) std::abort();
            break;
        }
        // Others may open handles before the next call.
        answer.resize(std::max<std::size_t>(needed, answer.size()) * 2);
    }
    const auto& table = *reinterpret_cast<const Table*>(answer.data());
    const auto entries = std::span(table.entries, table.count);
    return std::ranges::count(entries, ULONG_PTR{GetCurrentProcessId()}, &Entry::process);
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
