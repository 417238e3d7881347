#include "support/library.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/code_page.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr DWORD kLongestPath = 32768;
constexpr DWORD kSafeImports = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

/// The text that a Windows function writes to a buffer; empty when it fails.
template <class Query>
std::wstring ask(Query query) {
    std::vector<wchar_t> buffer(kLongestPath);
    const DWORD length = query(buffer.data(), kLongestPath);
    return {buffer.data(), length < kLongestPath ? length : 0};
}

/// Whether the path means the same in every current directory.
bool isAnchored(std::wstring_view path) {
    if (path.size() > 2 && path[1] == L':') path.remove_prefix(2);
    return path.starts_with(L'\\') || path.starts_with(L'/');
}

/// Windows' own order, less the current directory.
std::vector<std::wstring> searchFolders() {
    const std::wstring program =
        ask([](wchar_t* out, DWORD size) { return GetModuleFileNameW(nullptr, out, size); });
    const std::wstring windows = ask(GetWindowsDirectoryW);
    std::vector<std::wstring> folders{program.substr(0, program.rfind(L'\\') + 1), ask(GetSystemDirectoryW),
                                      windows + L"\\System", windows};

    std::wstring path =
        ask([](wchar_t* out, DWORD size) { return GetEnvironmentVariableW(L"PATH", out, size); });
    std::erase(path, L'"');
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::erase_if(folders, [](const std::wstring& folder) { return !isAnchored(folder); });
    return folders;
}

DWORD loadFile(const std::wstring& path, LibraryUse use, Library& library) {
    const std::wstring full =
        ask([&](wchar_t* out, DWORD size) { return GetFullPathNameW(path.c_str(), size, out, nullptr); });
    library.reset(LoadLibraryExW(full.c_str(), nullptr,
                                 use == LibraryUse::kRun ? kSafeImports : DONT_RESOLVE_DLL_REFERENCES));
    return library ? ERROR_SUCCESS : GetLastError();
}

DWORD search(const char* path, LibraryUse use, Library& library) {
    const auto wide = toWideExactly(kCodePageAnsi, textOf(path));
    if (!wide || wide->empty()) return ERROR_INVALID_NAME;
    const std::wstring name = asWide(wide->c_str());
    if (isAnchored(name)) return loadFile(name, use, library);

    for (const std::wstring& folder : searchFolders()) {
        // PATH may hold folders of the other architecture; Windows passes over those too.
        const DWORD error = loadFile(folder + L'\\' + name, use, library);
        if (error == ERROR_SUCCESS || error == ERROR_DLL_INIT_FAILED) return error;
    }
    return ERROR_MOD_NOT_FOUND;
}

}  // namespace

Library loadLibrary(const char* path, LibraryUse use) {
    Library library;
    SetLastError(search(path, use, library));
    return library;
}

Library loadSystemLibrary(const char* name) {
    return Library{LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
}

}  // namespace vela
