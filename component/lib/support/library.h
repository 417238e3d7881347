// Loading DLLs. The current directory is never searched, neither for a DLL nor for its imports, because a
// download can plant one there; and no setting of the host process is changed.
#pragma once

#include <windows.h>

#include <optional>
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

/// What one look at each folder tells of the files that loads of some DLL paths open. Whoever makes it gives
/// it to those loads (see loadLibrary), which pass over a file that it finds absent without trying to load
/// it, and ends it with them. A folder is looked at, for all the names at once, when a load first asks about
/// a file in it: the look costs more than one load that finds nothing but less than one for each of several
/// names, and a file put in the folder after it goes unseen by the loads that are given this survey. A survey
/// of names that have no beginning in common, or of paths that all name one file, looks at no folder and
/// tells nothing.
class LibrarySurvey {
public:
    explicit LibrarySurvey(const std::vector<std::string>& paths);

    /// Whether a load of the full path would open no file; false where the survey cannot tell.
    bool findsNothing(const std::wstring& full);

private:
    /// A folder that has been looked at, with its names that begin with the prefix; nothing where the system
    /// could not tell them.
    struct Folder {
        std::wstring path;
        std::optional<std::vector<std::wstring>> names;
    };

    /// What all the names begin with, and so the pattern of each look at a folder; empty when there is none.
    std::wstring prefix_;
    std::vector<Folder> folders_;
};

/// Loads a DLL by its full path, or by a name that is looked for in the application's folder, the system's
/// folders and the full paths on PATH. The text is in the ANSI code page. The DLL's imports come from its own
/// folder, the application's or the system folder. With a survey, the files that it finds absent are not
/// tried. NULL on failure, with the reason in GetLastError.
Library loadLibrary(const char* path, LibraryUse use = LibraryUse::kRun, LibrarySurvey* survey = nullptr);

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
