#include <cstdlib>

/// Moves OpenSSL's clean-up from msvcrt's process-wide list to the one that runs when this DLL unloads.
extern "C" _onexit_t __wrap__onexit(_onexit_t handler) {
    return std::atexit(reinterpret_cast<void (*)()>(handler)) == 0 ? handler : nullptr;
}
