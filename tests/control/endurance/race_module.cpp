// A DLL made as the control is, in which two threads of the host build one static at once, so that one of
// them waits on the runtime's guard of that static while the other builds it.

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> callers{0};

int builtSlowly() {
    // The builder waits for the other caller to come, and then long enough for it to wait on the guard.
    constexpr DWORD kTimeToWaitOnTheGuardMs = 50;
    while (callers < 2) Sleep(1);
    Sleep(kTimeToWaitOnTheGuardMs);
    return 1;
}

}  // namespace

/// For two threads to call at once, once a load.
extern "C" __declspec(dllexport) int builtOnce() {
    ++callers;
    static const int built = builtSlowly();
    return built;
}
