#include "support/library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/code_page.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr DWORD kLongestPath = 32768;
constexpr DWORD kSafeImports = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr WORD kDllManifest = 2;  ///< ISOLATIONAWARE_MANIFEST_RESOURCE_ID

/// The text that a Windows function writes to a buffer; empty when it fails.
template <class Query>
std::wstring ask(Query query) {
    // Most answers fit a buffer on the stack, which costs nothing to make for the many calls of a search.
    wchar_t onStack[MAX_PATH];
    if (const DWORD length = query(onStack, MAX_PATH); length < MAX_PATH) return {onStack, length};
    std::vector<wchar_t> buffer(kLongestPath);
    const DWORD length = query(buffer.data(), kLongestPath);
    return length < kLongestPath ? std::wstring{buffer.data(), length} : std::wstring{};
}

/// Whether the path means the same in every current directory.
bool isAnchored(std::wstring_view path) {
    if (path.size() > 2 && path[1] == L':') path.remove_prefix(2);
    return path.starts_with(L'\\') || path.starts_with(L'/');
}

std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

/// The folder of the program, with its separator.
std::wstring programFolder() {
    return folderOf(ask([](wchar_t* out, DWORD size) { return GetModuleFileNameW(nullptr, out, size); }));
}

/// Windows' own order, less the current directory.
std::vector<std::wstring> searchFolders() {
    const std::wstring windows = ask(GetWindowsDirectoryW);
    std::vector<std::wstring> folders{programFolder(), ask(GetSystemDirectoryW), windows + L"\\System",
                                      windows};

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

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/// The names of the DLLs that an image mapped by the loader imports when it loads. Those that it imports when
/// first called are not among them. Nothing for an image of another architecture, which cannot run here.
std::optional<std::vector<std::string>> importsOf(HMODULE image) {
    // The low bits of a handle tell how the file was mapped.
    const auto* base =
        reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(image) & ~std::uintptr_t{3});
    const IMAGE_DATA_DIRECTORY* directory = imageDirectory(base, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!directory) return std::nullopt;
    std::vector<std::string> names;
    if (directory->Size == 0) return names;
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory->VirtualAddress);
         entry->Name != 0; ++entry) {
        names.emplace_back(base + entry->Name);
    }
    return names;
}

/// Where a load for LibraryUse::kRun of a DLL takes the import `name` from: the first of `folders` that has
/// it, which are the DLL's own, the program's and the system's. Empty when from none.
std::wstring importPath(const std::wstring& name, const std::wstring (&folders)[3]) {
    for (const std::wstring& in : folders) {
        if (isFile(in + name)) return in + name;
    }
    return {};
}

bool isApiSet(const std::string& name) {
    return _strnicmp(name.c_str(), "api-", 4) == 0 || _strnicmp(name.c_str(), "ext-", 4) == 0;
}

/// Whether each DLL that the image imports lies where a load for LibraryUse::kRun from `folder` finds it, and
/// so on for the imports of those that do not come with the system. `seen` holds those already looked at.
bool findsImports(HMODULE image, const std::wstring& folder, std::vector<std::wstring>& seen) {
    const std::wstring system = ask(GetSystemDirectoryW) + L'\\';
    const std::wstring folders[] = {folder, programFolder(), system};
    const auto imports = importsOf(image);
    if (!imports) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
    }
    // A manifest of its own can send the loader to side-by-side assemblies, which are not looked into here.
    const bool mayBeRedirected = FindResourceW(image, MAKEINTRESOURCEW(kDllManifest), RT_MANIFEST) != nullptr;
    for (const std::string& name : *imports) {
        const std::wstring wide(name.begin(), name.end());
        // The system resolves its API sets by name, and the loader takes a DLL that the process has by name.
        if (isApiSet(name) || GetModuleHandleW(wide.c_str())) continue;
        const std::wstring path = importPath(wide, folders);
        if (path.empty() && mayBeRedirected) continue;
        if (path.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return false;
        }
        if (path.starts_with(system) || std::ranges::find(seen, path) != seen.end()) continue;
        seen.push_back(path);
        // Mapped as an image that cannot run, the dependency does not become a module of the process.
        const Library dependency{LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
        if (!dependency || !findsImports(dependency.get(), folder, seen)) return false;
    }
    return true;
}

bool isSameText(std::wstring_view one, std::wstring_view other) {
    // Ignoring case keeps the length, and most texts that match are alike to the letter; a search with a
    // survey asks this several hundred times.
    if (one.size() != other.size()) return false;
    return one == other ||
           CompareStringOrdinal(one.data(), lengthOf(one), other.data(), lengthOf(other), TRUE) == CSTR_EQUAL;
}

bool beginsWith(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && isSameText(text.substr(0, start.size()), start);
}

/// The names of the files that a load of the path opens: the loader adds ".dll" to a name without a type.
std::vector<std::wstring> fileNames(std::wstring_view path) {
    const std::wstring name{path.substr(path.find_last_of(L"\\/") + 1)};
    if (name.find(L'.') != std::wstring::npos) return {name};
    return {name, name + L".dll"};
}

/// The names in a folder that begin with `prefix`, long and short; nothing when the system cannot tell.
std::optional<std::vector<std::wstring>> namesIn(const std::wstring& folder, const std::wstring& prefix) {
    WIN32_FIND_DATAW entry{};
    HANDLE first = FindFirstFileExW((folder + prefix + L'*').c_str(), FindExInfoStandard, &entry,
                                    FindExSearchNameMatch, nullptr, 0);
    std::vector<std::wstring> names;
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return names;
        return std::nullopt;
    }
    const Owned<void, FindClose> search{first};
    do {
        names.emplace_back(entry.cFileName);
        if (*entry.cAlternateFileName) names.emplace_back(entry.cAlternateFileName);
    } while (FindNextFileW(search.get(), &entry));
    return names;
}

bool isSameLetter(wchar_t one, wchar_t other) {
    return isSameText({&one, 1}, {&other, 1});
}

/// The names of the files that loads of the paths open; nothing when a path is not in the ANSI code page.
std::optional<std::vector<std::wstring>> fileNamesOf(const std::vector<std::string>& paths) {
    std::vector<std::wstring> names;
    for (const std::string& path : paths) {
        const auto wide = toWideExactly(kCodePageAnsi, path);
        if (!wide) return std::nullopt;
        std::ranges::move(fileNames(asWide(wide->c_str())), std::back_inserter(names));
    }
    return names;
}

/// What the names begin with, up to a wildcard of the first.
std::wstring commonBeginning(const std::vector<std::wstring>& names) {
    std::wstring_view common = names.front();
    common = common.substr(0, common.find_first_of(L"*?<>\""));
    for (const std::wstring& name : names) {
        const auto end = std::ranges::mismatch(common, name, isSameLetter).in1;
        common = common.substr(0, end - common.begin());
    }
    return std::wstring{common};
}

/// The pattern of a survey's looks at folders; empty where the names have no beginning in common, or where
/// the looks would not pay: each would be for one file, which costs more than the one load that it spares.
std::wstring surveyPattern(const std::vector<std::string>& paths) {
    const auto names = fileNamesOf(paths);
    if (!names || std::ranges::all_of(
                      *names, [&](const std::wstring& name) { return isSameText(name, names->front()); }))
        return {};
    return commonBeginning(*names);
}

DWORD loadFile(const std::wstring& path, LibraryUse use, LibrarySurvey* survey, Library& library) {
    const std::wstring full =
        ask([&](wchar_t* out, DWORD size) { return GetFullPathNameW(path.c_str(), size, out, nullptr); });
    if (survey && !full.empty() && survey->findsNothing(full)) return ERROR_MOD_NOT_FOUND;
    library.reset(LoadLibraryExW(full.c_str(), nullptr,
                                 use == LibraryUse::kRun ? kSafeImports : DONT_RESOLVE_DLL_REFERENCES));
    std::vector<std::wstring> seen;
    if (library && use == LibraryUse::kInspect && !findsImports(library.get(), folderOf(full), seen))
        library.reset();
    return library ? ERROR_SUCCESS : GetLastError();
}

DWORD search(const char* path, LibraryUse use, LibrarySurvey* survey, Library& library) {
    const auto wide = toWideExactly(kCodePageAnsi, textOf(path));
    if (!wide || wide->empty()) return ERROR_INVALID_NAME;
    const std::wstring name = asWide(wide->c_str());
    if (isAnchored(name)) return loadFile(name, use, survey, library);

    for (const std::wstring& folder : searchFolders()) {
        // PATH may hold folders of the other architecture; Windows passes over those too.
        const DWORD error = loadFile(folder + L'\\' + name, use, survey, library);
        if (error == ERROR_SUCCESS || error == ERROR_DLL_INIT_FAILED) return error;
    }
    return ERROR_MOD_NOT_FOUND;
}

}  // namespace

Library loadLibrary(const char* path, LibraryUse use, LibrarySurvey* survey) {
    Library library;
    SetLastError(search(path, use, survey, library));
    return library;
}

LibrarySurvey::LibrarySurvey(const std::vector<std::string>& paths) : prefix_(surveyPattern(paths)) {}

bool LibrarySurvey::findsNothing(const std::wstring& full) {
    if (prefix_.empty()) return false;
    const std::vector<std::wstring> names = fileNames(full);
    if (!std::ranges::all_of(names, [&](const std::wstring& name) { return beginsWith(name, prefix_); }))
        return false;
    const std::wstring folder = folderOf(full);
    auto seen =
        std::ranges::find_if(folders_, [&](const Folder& known) { return isSameText(known.path, folder); });
    if (seen == folders_.end()) seen = folders_.insert(folders_.end(), {folder, namesIn(folder, prefix_)});
    const auto& present = seen->names;
    return present && std::ranges::none_of(names, [&](const std::wstring& name) {
               return std::ranges::any_of(*present,
                                          [&](const std::wstring& one) { return isSameText(one, name); });
           });
}

Library loadSystemLibrary(const char* name) {
    return Library{LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
}

}  // namespace vela
