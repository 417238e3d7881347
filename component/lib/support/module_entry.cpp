// The entry point of each of our DLLs, which gives back at unload what the static runtime would keep of each
// load: every thread-local storage slot that the code linked into the DLL took and kept, the 73 KB that the
// C++ runtime sets aside for exceptions when memory has run out, and what the thread library allocated and
// opened.
//
// A process has 1,088 slots. The static thread library takes one at the first lock or once-call and has no
// clean-up that returns it, and a library whose clean-up did not run would keep its own. Every TlsAlloc and
// TlsFree of the DLL comes here, because this file defines their import pointers, which the linker then takes
// in place of the system's. The slots that are still held when the runtime has finished its own unload work
// are freed, and so is the reserve; at the end of the process nothing is, as the process takes all with it.
// Earlier in the unload, the runtime hears that the unloading thread leaves, so that the thread library
// closes the two handles of its record of that thread and the records of thread-local variables go. What the
// library still holds of other threads, thread_library.cpp gives back last.
//
// Link it into the DLL itself with thread_library.cpp, not through a library, and make VelaModuleEntry the
// entry point (see vela_module in cmake/targets.cmake).

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "support/library.h"
#include "support/thread_library.h"

namespace {

constexpr DWORD kSlots = TLS_MINIMUM_AVAILABLE + 1024;
constexpr DWORD kBitsAWord = 32;

/// Set for each slot that this DLL holds. It needs no construction, as the first slot is taken before the
/// runtime has constructed anything.
constinit std::atomic<std::uint32_t> held[kSlots / kBitsAWord]{};

/// The system's function. Looked up at each call, since a static would need a lock, and a lock a slot.
template <class Function>
Function systems(const char* name) {
    return vela::findExport<Function>(GetModuleHandleW(L"kernel32.dll"), name);
}

std::uint32_t bitOf(DWORD slot) {
    return std::uint32_t{1} << slot % kBitsAWord;
}

DWORD WINAPI recordedAlloc() {
    const DWORD slot = systems<decltype(&TlsAlloc)>("TlsAlloc")();
    if (slot < kSlots) held[slot / kBitsAWord] |= bitOf(slot);
    return slot;
}

BOOL WINAPI recordedFree(DWORD slot) {
    if (slot < kSlots) held[slot / kBitsAWord] &= ~bitOf(slot);
    return systems<decltype(&TlsFree)>("TlsFree")(slot);
}

/// Before the loader tells the runtime's thread-local storage callbacks that the DLL leaves, they hear that
/// the unloading thread does: so the thread library closes the handles and frees the record that it made for
/// this thread, and the records of thread-local variables go, which nothing would free otherwise.
void NTAPI beforeTheRuntimeLeaves(void* module, DWORD reason, void* processEnds) {
    if (reason != DLL_PROCESS_DETACH || processEnds) return;
    const auto* base = static_cast<const std::uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY* entry = vela::imageDirectory(base, IMAGE_DIRECTORY_ENTRY_TLS);
    const auto* directory = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry->VirtualAddress);
    const auto* callback = reinterpret_cast<const PIMAGE_TLS_CALLBACK*>(directory->AddressOfCallBacks);
    for (; *callback; ++callback) {
        if (*callback != beforeTheRuntimeLeaves) (*callback)(module, DLL_THREAD_DETACH, nullptr);
    }
}

// Its place sorts before those of the runtime's callbacks.
extern "C" __attribute__((section(".CRT$XLAA"), used)) const PIMAGE_TLS_CALLBACK velaFirstTlsCallback =
    beforeTheRuntimeLeaves;

void freeHeldSlots() {
    const auto free = systems<decltype(&TlsFree)>("TlsFree");
    for (DWORD word = 0; word < kSlots / kBitsAWord; ++word) {
        const std::uint32_t bits = held[word].exchange(0);
        for (DWORD bit = 0; bit < kBitsAWord; ++bit) {
            if (bits & (std::uint32_t{1} << bit)) free(word * kBitsAWord + bit);
        }
    }
}

}  // namespace

#ifdef _WIN64
#define VELA_IMPORT_POINTER(name, argumentBytes) "__imp_" #name
#else
#define VELA_IMPORT_POINTER(name, argumentBytes) "__imp__" #name "@" #argumentBytes
#endif

extern "C" {
extern decltype(&TlsAlloc) const importedTlsAlloc asm(VELA_IMPORT_POINTER(TlsAlloc, 0));
extern decltype(&TlsFree) const importedTlsFree asm(VELA_IMPORT_POINTER(TlsFree, 4));
}
decltype(&TlsAlloc) const importedTlsAlloc = recordedAlloc;
decltype(&TlsFree) const importedTlsFree = recordedFree;

namespace __gnu_cxx {
void __freeres() noexcept;
}  // namespace __gnu_cxx

/// The runtime's entry point, which runs the constructors, DllMain and, at unload, the atexit list.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, void* processEnds);

extern "C" BOOL WINAPI VelaModuleEntry(HANDLE module, DWORD reason, void* processEnds) {
    const BOOL result = DllMainCRTStartup(module, reason, processEnds);
    if (reason == DLL_PROCESS_DETACH && !processEnds) {
        __gnu_cxx::__freeres();
        freeHeldSlots();
        vela::releaseThreadLibrary();
    }
    return result;
}
