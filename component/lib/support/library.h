// Loading DLLs. The current directory is never searched, neither for a DLL nor for its imports, because a
// download can plant one there; and no setting of the host process is changed.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

#include "support/owned.h"

namespace vela {

using Library = Owned<std::remove_pointer_t<HMODULE>, FreeLibrary>;

enum class LibraryUse {
    kRun,
    /// Only its exports are looked at: its entry point does not run, nor do its imports load. It fails, as a
    /// load for kRun would, when an import lies nowhere that such a load looks.
    kInspect,
};

/// Loads a DLL by its full path, or by a name that is looked for in the application's folder, the system's
/// folders and the full paths on PATH. The text is in the ANSI code page. The DLL's imports come from its own
/// folder, the application's or the system folder. NULL on failure, with the reason in GetLastError.
Library loadLibrary(const char* path, LibraryUse use = LibraryUse::kRun);

/// While one lives, the loads of the thread that made it tell that a DLL of one of these paths lies in none
/// of the folders that they search without trying to load it: each folder is looked at once for all the
/// names, which costs more than one load that finds nothing but less than one for each of several names.
/// Nothing else changes, except that a file put in a folder after that look is found only once the survey has
/// ended. One survey at a time is in force in the process; another, one whose names have no beginning in
/// common, or one whose paths all name the same file, does nothing.
class LibrarySurvey {
public:
    explicit LibrarySurvey(const std::vector<std::string>& paths);
    ~LibrarySurvey();
    LibrarySurvey(const LibrarySurvey&) = delete;
    LibrarySurvey& operator=(const LibrarySurvey&) = delete;

private:
    bool inForce_ = false;
};

/// Loads a DLL of Windows itself, from the system folder only.
Library loadSystemLibrary(const char* name);

/// One of the data directories of an image that the loader has mapped, at its base address; NULL for an image
/// of another architecture.
inline const IMAGE_DATA_DIRECTORY* imageDirectory(const void* base, int entry) {
    const auto* bytes = static_cast<const char*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
        bytes + reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes)->e_lfanew);
    if (nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) return nullptr;
    return &nt.OptionalHeader.DataDirectory[entry];
}

/// The export as a pointer to a function of the given type; NULL when there is none.
template <class FunctionPointer>
FunctionPointer findExport(HMODULE library, const char* name) {
    return reinterpret_cast<FunctionPointer>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace vela
