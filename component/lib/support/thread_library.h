// What the DLL's copy of the static thread library allocates, kept apart and given back at each unload.
//
// The library keeps the records of threads on a list of its own and never frees them, nor the locks that it
// makes at the first use of a static one. So the copy that cmake/thread_library.cmake makes calls the
// functions below in place of the C runtime's: its memory lies in a heap of the DLL's own, which goes at
// unload with all that is left in it. The library hands none of that memory to other code.
//
// The list is the contract between the two: the build renames each call of the library that it names, and
// refuses a library that still allocates or frees in any other way.
#pragma once

// VELA_CALL(function, ours): the library calls the C runtime's function, and calls ours in its place.
#define VELA_THREAD_LIBRARY_CALLS(VELA_CALL) \
    VELA_CALL(malloc, velaThreadMalloc)      \
    VELA_CALL(calloc, velaThreadCalloc)      \
    VELA_CALL(realloc, velaThreadRealloc)    \
    VELA_CALL(free, velaThreadFree)          \
    VELA_CALL(strdup, velaThreadStrdup)

namespace vela {

/// Destroys the thread library's heap with all that is left in it. Only for the end of a real unload, when no
/// code of the library can run again.
void releaseThreadLibrary();

}  // namespace vela
