// What the DLL's copy of the static thread library allocates and opens, kept apart and given back at each
// unload.
//
// The library keeps, of each thread that calls in and that it did not start, a record with a duplicate of the
// thread's handle and an event, and frees them only when it hears that the thread ends, which it never hears
// of a thread that outlives the unload; and it never frees the locks that it makes at the first use of a
// static one. So the copy that cmake/thread_library.cmake makes calls the functions below in place of the C
// runtime's and the system's: its memory lies in a heap of the DLL's own, and each handle that it opens is
// noted until it closes it. The library hands neither to other code.
//
// The list is the contract between the two: the build renames each call of the library that it names, and
// refuses a library that still allocates, frees or opens a handle in any other way.
#pragma once

// VELA_CALL(function, ours): the library calls the C runtime's function, and calls ours in its place.
// VELA_IMPORT(function, ours): the library calls the system's function through its import pointer, and reads
// ours, a pointer to a function of the same type, in its place.
#define VELA_THREAD_LIBRARY_CALLS(VELA_CALL, VELA_IMPORT)     \
    VELA_CALL(malloc, velaThreadMalloc)                       \
    VELA_CALL(calloc, velaThreadCalloc)                       \
    VELA_CALL(realloc, velaThreadRealloc)                     \
    VELA_CALL(free, velaThreadFree)                           \
    VELA_CALL(strdup, velaThreadStrdup)                       \
    VELA_IMPORT(CreateEventA, velaThreadCreateEventA)         \
    VELA_IMPORT(CreateSemaphoreA, velaThreadCreateSemaphoreA) \
    VELA_IMPORT(DuplicateHandle, velaThreadDuplicateHandle)   \
    VELA_IMPORT(OpenProcess, velaThreadOpenProcess)           \
    VELA_IMPORT(_beginthreadex, velaThreadBeginThreadEx)      \
    VELA_IMPORT(CloseHandle, velaThreadCloseHandle)

namespace vela {

/// Closes every handle that the thread library still holds, and destroys its heap with all that is left in
/// it. Only for the end of a real unload, when no code of the library can run again.
void releaseThreadLibrary();

}  // namespace vela
