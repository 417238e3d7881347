/*
 * Finds a module's path and reads the version string from its resource. getModuleFileVersion loads
 * the whole version block into one buffer, looks up the first translation, and uses that to build
 * the path of the FileVersion text. Pointers from versionValue point into that buffer and last no
 * longer than it.
 */
#include "control/methods/module_file.h"

#include "support/bytes.h"
#include "support/format.h"
#include "support/platform.h"
#include "support/result.h"

// The linker's name for the start of the image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vela {
namespace {

// Long Windows paths reach 32767 characters, which leaves one for the terminator.
constexpr DWORD kLongestPath = 32768;

// Laid out as an entry of the Translation array in the resource, so the order and width of the
// fields must stay.
struct Translation {
    WORD language;
    WORD codePage;
};

/// The value at `path`, or NULL when it is shorter than `length`, which counts characters for a text.
template <class T>
const T* versionValue(const Bytes& info, const std::string& path, UINT length) {
    void* value = nullptr;
    UINT found = 0;
    // Widening char by char is enough because the paths built here are ASCII.
    const std::wstring widePath(path.begin(), path.end());
    const bool present = VerQueryValueW(info.data(), widePath.c_str(), &value, &found) && found >= length;
    return present ? static_cast<const T*>(value) : nullptr;
}

}  // namespace

HMODULE thisModule() {
    // A module handle is the address at which its image is loaded.
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring modulePath(HMODULE module) {
    std::wstring path(kLongestPath, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), kLongestPath);
    // GetModuleFileNameW returns the buffer size when it cuts a path, so that value counts as
    // failure, just like 0.
    return path.substr(0, length < kLongestPath ? length : 0);
}

int getModuleFileVersion(HMODULE module, std::wstring& version) {
    const std::wstring path = modulePath(module);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    Bytes info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return kNoVersion;

    const auto* first = versionValue<Translation>(info, R"(\VarFileInfo\Translation)", sizeof(Translation));
    if (!first) return kNoVersion;
    // Language 0x0404 with code page 950 (0x03b6) gives the block name 040403b6.
    const std::string name =
        formatText(R"(\StringFileInfo\%04x%04x\FileVersion)", first->language, first->codePage);
    const auto* text = versionValue<wchar_t>(info, name, 1);
    if (!text) return kNoVersion;
    version = text;
    return kOk;
}

std::string downloadedProgramFiles() {
    return platform::windowsDirectory() + "\\Downloaded Program Files\\";
}

}  // namespace vela
