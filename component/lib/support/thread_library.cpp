// The functions that the DLL's copy of the thread library calls in place of the C runtime's.
// Nothing here may need a lock that takes a thread-local storage slot, or a constructor: the library
// allocates before the runtime has constructed anything, and inside its own locks.

#include "support/thread_library.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
#define VELA_DECLARE_CALL(function, ours) decltype(function) ours;
VELA_THREAD_LIBRARY_CALLS(VELA_DECLARE_CALL)
#undef VELA_DECLARE_CALL
}

namespace {

/// The heap of the library's allocations, made at the first.
constinit std::atomic<HANDLE> threadLibraryHeap{nullptr};

HANDLE heapOfTheThreadLibrary() {
    HANDLE heap = threadLibraryHeap.load();
    if (heap) return heap;
    const HANDLE made = HeapCreate(0, 0, 0);
    if (!made || threadLibraryHeap.compare_exchange_strong(heap, made)) return made;
    HeapDestroy(made);
    return heap;
}

}  // namespace

// As the C runtime's behave.
void* velaThreadMalloc(std::size_t bytes) {
    const HANDLE heap = heapOfTheThreadLibrary();
    return heap ? HeapAlloc(heap, 0, bytes) : nullptr;
}

void* velaThreadCalloc(std::size_t count, std::size_t size) {
    const HANDLE heap = heapOfTheThreadLibrary();
    if (!heap || (size && count > SIZE_MAX / size)) return nullptr;
    return HeapAlloc(heap, HEAP_ZERO_MEMORY, count * size);
}

void velaThreadFree(void* block) {
    if (block) HeapFree(threadLibraryHeap.load(), 0, block);
}

void* velaThreadRealloc(void* block, std::size_t bytes) {
    if (!block) return velaThreadMalloc(bytes);
    if (bytes == 0) {
        velaThreadFree(block);
        return nullptr;
    }
    return HeapReAlloc(threadLibraryHeap.load(), 0, block, bytes);
}

char* velaThreadStrdup(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    void* copy = velaThreadMalloc(bytes);
    return copy ? static_cast<char*>(std::memcpy(copy, text, bytes)) : nullptr;
}

void vela::releaseThreadLibrary() {
    if (const HANDLE heap = threadLibraryHeap.exchange(nullptr)) HeapDestroy(heap);
}
