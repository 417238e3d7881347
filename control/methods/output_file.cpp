#include "control/methods/output_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "support/hex.h"
#include "support/input_file.h"
#include "support/result.h"

namespace vela {
namespace {

// A single write of many megabytes can fail on a network share.
constexpr std::size_t kLargestWrite = 1 << 20;

FilePtr openForWriting(const std::wstring& path, DWORD disposition, void* permissions) {
    SECURITY_ATTRIBUTES security{sizeof security, permissions, FALSE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return FilePtr{file == INVALID_HANDLE_VALUE ? nullptr : file};
}

enum class Target { kUnusable, kFile, kOther };

/// Whether the path is free or names a file that we may write, and whether that is an ordinary file.
/// `permissions` gets that file's security descriptor, where its volume keeps one.
Target examine(const std::wstring& path, Bytes& permissions) {
    const FilePtr file = openForWriting(path, OPEN_EXISTING, nullptr);
    if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND ? Target::kFile : Target::kUnusable;
    DWORD size = 0;
    GetKernelObjectSecurity(file.get(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    permissions.resize(size);
    if (!GetKernelObjectSecurity(file.get(), DACL_SECURITY_INFORMATION, permissions.data(), size, &size))
        permissions.clear();
    return GetFileType(file.get()) == FILE_TYPE_DISK ? Target::kFile : Target::kOther;
}

/// A name in the same folder, as only there the renaming is one step.
std::wstring draftPathFor(const std::wstring& path) {
    std::array<std::uint8_t, 4> random{};
    platform::secureRandom(random);
    const std::string name = hexEncode(random) + ".tmp";
    return path.substr(0, path.find_last_of(L"\\/:") + 1).append(name.begin(), name.end());
}

bool writeAll(HANDLE file, ByteView bytes) {
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    // A device has nothing to flush, and may say so with an error.
    return GetFileType(file) != FILE_TYPE_DISK || FlushFileBuffers(file);
}

/// Whether a draft that could not be made or put in place was refused for rights or for sharing, so that the
/// file itself may still be written. Anything else, such as a full volume or a spent quota, is not helped by
/// writing the file in place, which would first throw its content away.
bool refusedForRights(DWORD error) {
    constexpr DWORD kRefusals[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
                                   ERROR_NETWORK_ACCESS_DENIED};
    return std::ranges::find(kRefusals, error) != std::end(kRefusals);
}

enum class Draft { kRenamed, kRefused, kFailed };

/// Writes a draft beside the target and renames it over the target, which is thus never seen half written.
/// kRefused when the folder takes no new file or the target cannot be replaced for rights or sharing,
/// kFailed for any other failure; no draft stays after either.
Draft writeThroughDraft(const std::wstring& path, ByteView bytes, Bytes& permissions) {
    const std::wstring draftPath = draftPathFor(path);
    FilePtr draft = openForWriting(draftPath, CREATE_NEW, permissions.empty() ? nullptr : permissions.data());
    if (!draft) return refusedForRights(GetLastError()) ? Draft::kRefused : Draft::kFailed;
    const bool written = writeAll(draft.get(), bytes);
    draft.reset();
    if (written && MoveFileExW(draftPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return Draft::kRenamed;
    const bool refused = written && refusedForRights(GetLastError());
    DeleteFileW(draftPath.c_str());
    return refused ? Draft::kRefused : Draft::kFailed;
}

bool writeInPlace(const std::wstring& path, ByteView bytes) {
    const FilePtr file = openForWriting(path, CREATE_ALWAYS, nullptr);
    return file && writeAll(file.get(), bytes);
}

}  // namespace

int writeOutputFile(const std::wstring& path, ByteView bytes) {
    Bytes permissions;
    const Target target = examine(path, permissions);
    if (target == Target::kUnusable) return kFileNotWritten;
    // A device or a pipe is not replaced by renaming.
    const Draft draft =
        target == Target::kFile ? writeThroughDraft(path, bytes, permissions) : Draft::kRefused;
    if (draft == Draft::kRenamed) return kOk;
    return draft == Draft::kRefused && writeInPlace(path, bytes) ? kOk : kFileNotWritten;
}

}  // namespace vela
