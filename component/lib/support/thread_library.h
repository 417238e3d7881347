// What the DLL's copy of the static thread library allocates and opens, kept apart and given back at each
// unload.
//
// The library keeps, of each thread that calls in and that it did not start, a record with a duplicate of the
// thread's handle and an event, and frees them only when it hears that the thread ends, which it never hears
// of a thread that outlives the unload; and it never frees the locks that it makes at the first use of a
// static one. So the copy that cmake/thread_library.cmake makes calls the functions below in place of the C
// runtime's and the system's: its memory lies in a heap of the DLL's own, and each handle that it opens is
// noted until it closes it, as each lock is until it deletes it. The library hands none of them to other
// code.
//
// The list is the contract between the two: the build renames each call of the library that it names, and
// refuses a library that still allocates, frees or opens a handle in any other way. It reads the entries of
// the list alone, not these comments nor those within it.
#pragma once

// Each entry gives, first, the library's call and, second, ours that it calls in its place: the C runtime's
// function (CALL), or the system's, whose import pointer the library reads (IMPORT).
#define VELA_THREAD_LIBRARY_CALLS(VELA_CALL, VELA_IMPORT)                                                 \
    /* The records of threads, and the mutexes, condition variables, semaphores and keys. */              \
    VELA_CALL(malloc, velaThreadMalloc)                                                                   \
    VELA_CALL(calloc, velaThreadCalloc)                                                                   \
    VELA_CALL(realloc, velaThreadRealloc)                                                                 \
    VELA_CALL(free, velaThreadFree)                                                                       \
    /* The name that a thread is given. */                                                                \
    VELA_CALL(strdup, velaThreadStrdup)                                                                   \
    /* The event of each thread's record, and of each mutex once a thread has waited for it. */           \
    VELA_IMPORT(CreateEventA, velaThreadCreateEventA)                                                     \
    /* The two semaphores of each condition variable, and each semaphore. */                              \
    VELA_IMPORT(CreateSemaphoreA, velaThreadCreateSemaphoreA)                                             \
    /* The handle that the record of a thread that the library did not start keeps of it. */              \
    VELA_IMPORT(DuplicateHandle, velaThreadDuplicateHandle)                                               \
    /* The process whose scheduling is asked for. */                                                      \
    VELA_IMPORT(OpenProcess, velaThreadOpenProcess)                                                       \
    /* Each thread that the library starts. */                                                            \
    VELA_IMPORT(_beginthreadex, velaThreadBeginThreadEx)                                                  \
    /* So that a handle that the library closes is no longer noted. */                                    \
    VELA_IMPORT(CloseHandle, velaThreadCloseHandle)                                                       \
    /* The three locks of each condition variable, such as the one that the runtime makes the first time  \
       a thread waits for another to finish building a static. The system keeps a block of each lock's on \
       the process heap until the lock is deleted, and the library never deletes those of a static        \
       condition variable; so ours notes each lock until it is deleted. */                                \
    VELA_IMPORT(InitializeCriticalSection, velaThreadInitializeCriticalSection)                           \
    VELA_IMPORT(DeleteCriticalSection, velaThreadDeleteCriticalSection)

namespace vela {

/// Deletes every lock and closes every handle that the thread library still holds, and destroys its heap with
/// all that is left in it. Only for the end of a real unload, when no code of the library can run again.
void releaseThreadLibrary();

}  // namespace vela
