#include "support/platform.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "support/wide.h"

namespace vela::platform {
namespace {

// A single read of many megabytes can fail on a network share.
constexpr std::size_t kLargestRead = 1 << 20;

File nullIfInvalid(HANDLE file) {
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

}  // namespace

void* allocate(std::size_t size) {
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}

void release(void* block) {
    GlobalFree(block);
}

int toWide(unsigned codePage, bool strict, const char* text, int length, char16_t* out, int capacity) {
    return MultiByteToWideChar(codePage, strict ? MB_ERR_INVALID_CHARS : 0, text, length, asWide(out),
                               capacity);
}

int fromWide(unsigned codePage, const char16_t* text, int length, char* out, int capacity) {
    return WideCharToMultiByte(codePage, 0, asWide(text), length, out, capacity, nullptr, nullptr);
}

std::uint32_t tickCount() {
    return GetTickCount();
}

std::tm localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_s(&fields, &now);
    return fields;
}

std::uint32_t processId() {
    return GetCurrentProcessId();
}

std::uint32_t threadId() {
    return GetCurrentThreadId();
}

std::string windowsDirectory() {
    char path[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    return {path, length < MAX_PATH ? length : 0};
}

std::string expandEnvironment(const char* text) {
    char expanded[MAX_PATH];
    const DWORD size = ExpandEnvironmentStringsA(text, expanded, MAX_PATH);
    return size > 0 && size < MAX_PATH ? expanded : "";
}

bool secureRandom(std::span<std::uint8_t> out) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::uint32_t lastError() {
    return GetLastError();
}

File openForReading(const char16_t* path) {
    return nullIfInvalid(CreateFileW(asWide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

File openForReading(const char* path) {
    return nullIfInvalid(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool isOpen(File file) {
    return file && file != INVALID_HANDLE_VALUE;
}

void closeFile(File file) {
    CloseHandle(file);
}

std::optional<std::uint64_t> fileSize(File file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return std::nullopt;
    return size.QuadPart;
}

std::optional<std::size_t> readSome(File file, std::span<std::uint8_t> out) {
    const auto wanted = static_cast<DWORD>(std::min(out.size(), kLargestRead));
    DWORD count = 0;
    if (!ReadFile(file, out.data(), wanted, &count, nullptr)) return std::nullopt;
    return count;
}

bool deleteFile(const char16_t* path) {
    return DeleteFileW(asWide(path));
}

bool deleteFile(const char* path) {
    return DeleteFileA(path);
}

}  // namespace vela::platform
