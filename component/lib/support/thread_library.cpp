// The functions that the DLL's copy of the thread library calls in place of the C runtime's and the system's.
// Nothing here may need a lock that takes a thread-local storage slot, or a constructor: the library
// allocates before the runtime has constructed anything, and inside its own locks.

#include "support/thread_library.h"

#include <windows.h>

#include <process.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Each stand-in is declared as having the type of the function that it replaces.
extern "C" {
#define VELA_DECLARE_CALL(function, ours)  \
    using ours##Type = decltype(function); \
    ours##Type ours;
#define VELA_DECLARE_IMPORT(function, ours) \
    using ours##Type = decltype(function)*; \
    extern ours##Type const ours;
VELA_THREAD_LIBRARY_CALLS(VELA_DECLARE_CALL, VELA_DECLARE_IMPORT)
#undef VELA_DECLARE_CALL
#undef VELA_DECLARE_IMPORT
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

/// What the library holds of one kind, in a block of its heap. Both lists share one lock.
struct Notes {
    void** items = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
};

constinit SRWLOCK notesLock = SRWLOCK_INIT;
/// The handles that the library has opened and not closed.
constinit Notes heldHandles;
/// The locks that it has made and not deleted.
constinit Notes heldLocks;

class NotesLock {
public:
    NotesLock() { AcquireSRWLockExclusive(&notesLock); }
    ~NotesLock() { ReleaseSRWLockExclusive(&notesLock); }
    NotesLock(const NotesLock&) = delete;
    NotesLock& operator=(const NotesLock&) = delete;
};

/// Whether the item could be noted, for which the list may need to grow.
bool note(Notes& notes, void* item) {
    const NotesLock lock;
    if (notes.count == notes.room) {
        const std::size_t room = notes.room ? 2 * notes.room : 16;
        void* grown = velaThreadRealloc(notes.items, room * sizeof(void*));
        if (!grown) return false;
        notes.items = static_cast<void**>(grown);
        notes.room = room;
    }
    notes.items[notes.count++] = item;
    return true;
}

void forget(Notes& notes, void* item) {
    const NotesLock lock;
    for (std::size_t i = 0; i < notes.count; ++i) {
        if (notes.items[i] == item) {
            notes.items[i] = notes.items[--notes.count];
            return;
        }
    }
}

/// The handle that the library has just opened, noted. When there is no room for the note, the handle is
/// closed and the call fails as for want of memory.
HANDLE noted(HANDLE handle) {
    if (!handle || note(heldHandles, handle)) return handle;
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

bool isThisProcess(HANDLE process) {
    return GetProcessId(process) == GetCurrentProcessId();
}

HANDLE WINAPI notedCreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                                const char* name) {
    return noted(CreateEventA(security, manualReset, initialState, name));
}

HANDLE WINAPI notedCreateSemaphoreA(SECURITY_ATTRIBUTES* security, LONG initialCount, LONG maximumCount,
                                    const char* name) {
    return noted(CreateSemaphoreA(security, initialCount, maximumCount, name));
}

BOOL WINAPI notedDuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                                 DWORD access, BOOL inherit, DWORD options) {
    if ((options & DUPLICATE_CLOSE_SOURCE) && isThisProcess(sourceProcess)) forget(heldHandles, source);
    if (!DuplicateHandle(sourceProcess, source, targetProcess, target, access, inherit, options))
        return FALSE;
    return !isThisProcess(targetProcess) || noted(*target);
}

HANDLE WINAPI notedOpenProcess(DWORD access, BOOL inherit, DWORD process) {
    return noted(OpenProcess(access, inherit, process));
}

/// The system keeps a block of each lock on the process heap until the lock is deleted. Where there is no
/// room for the note, the lock is made without that block.
void WINAPI notedInitializeCriticalSection(CRITICAL_SECTION* lock) {
    if (note(heldLocks, lock)) {
        InitializeCriticalSection(lock);
    } else {
        InitializeCriticalSectionEx(lock, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
    }
}

void WINAPI forgottenDeleteCriticalSection(CRITICAL_SECTION* lock) {
    forget(heldLocks, lock);
    DeleteCriticalSection(lock);
}

std::uintptr_t notedBeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type start,
                                  void* argument, unsigned flags, unsigned* thread) {
    const auto made = _beginthreadex(security, stackSize, start, argument, flags, thread);
    return reinterpret_cast<std::uintptr_t>(noted(reinterpret_cast<HANDLE>(made)));
}

BOOL WINAPI forgottenCloseHandle(HANDLE handle) {
    forget(heldHandles, handle);
    return CloseHandle(handle);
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

decltype(&CreateEventA) const velaThreadCreateEventA = notedCreateEventA;
decltype(&CreateSemaphoreA) const velaThreadCreateSemaphoreA = notedCreateSemaphoreA;
decltype(&DuplicateHandle) const velaThreadDuplicateHandle = notedDuplicateHandle;
decltype(&OpenProcess) const velaThreadOpenProcess = notedOpenProcess;
decltype(&_beginthreadex) const velaThreadBeginThreadEx = notedBeginThreadEx;
decltype(&CloseHandle) const velaThreadCloseHandle = forgottenCloseHandle;
decltype(&InitializeCriticalSection) const velaThreadInitializeCriticalSection =
    notedInitializeCriticalSection;
decltype(&DeleteCriticalSection) const velaThreadDeleteCriticalSection = forgottenDeleteCriticalSection;

void vela::releaseThreadLibrary() {
    for (std::size_t i = 0; i < heldLocks.count; ++i)
        DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(heldLocks.items[i]));
    for (std::size_t i = 0; i < heldHandles.count; ++i) CloseHandle(heldHandles.items[i]);
    heldLocks = {};
    heldHandles = {};
    if (const HANDLE heap = threadLibraryHeap.exchange(nullptr)) HeapDestroy(heap);
}
