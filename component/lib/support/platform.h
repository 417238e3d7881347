// All that the portable code asks of Windows. The sanitizer and fuzzing builds link a stand-in instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace vela::platform {

/// A zero-filled block of the global heap, or NULL.
void* allocate(std::size_t size);
void release(void* block);

/// MultiByteToWideChar: the count of units written, or needed when `capacity` is 0; 0 on failure. With
/// `strict`, bytes that are not valid in the code page are a failure rather than replaced.
int toWide(unsigned codePage, bool strict, const char* text, int length, char16_t* out, int capacity);

/// WideCharToMultiByte, likewise. It replaces what the code page cannot hold.
int fromWide(unsigned codePage, const char16_t* text, int length, char* out, int capacity);

/// Milliseconds since the system started; wraps at 2^32.
std::uint32_t tickCount();
std::tm localTime();
std::uint32_t processId();
std::uint32_t threadId();

/// Without a closing backslash; empty when it cannot be had.
std::string windowsDirectory();

/// The text with each %NAME% replaced from the environment; empty when that is too long for a path.
std::string expandEnvironment(const char* text);

/// Fills `out` from the system's cryptographically secure source.
bool secureRandom(std::span<std::uint8_t> out);

/// A Windows file handle.
using File = void*;

/// The Windows errors that have a result code of their own.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorBadNetworkPath = 53;
inline constexpr std::uint32_t kErrorLogonFailure = 1326;

/// The Windows error of this thread's last failed call.
std::uint32_t lastError();

/// Opens an existing file that others may go on reading; NULL on failure. A narrow path is in the ANSI
/// code page.
File openForReading(const char16_t* path);
File openForReading(const char* path);
/// False for NULL and for Windows' INVALID_HANDLE_VALUE, which a caller may pass on as it came.
bool isOpen(File file);
void closeFile(File file);
std::optional<std::uint64_t> fileSize(File file);

/// Reads some bytes and gives their count, which is 0 at the end of the file.
std::optional<std::size_t> readSome(File file, std::span<std::uint8_t> out);

bool deleteFile(const char16_t* path);
bool deleteFile(const char* path);

}  // namespace vela::platform
