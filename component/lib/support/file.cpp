#include "support/file.h"

#include <windows.h>

#include <utility>

#include "support/heap.h"
#include "support/input_file.h"
#include "support/result.h"
#include "support/wide.h"

namespace vela {
namespace {

std::optional<std::uint64_t> seek(HANDLE file, DWORD method, std::int32_t distance) {
    LARGE_INTEGER by;
    by.QuadPart = distance;
    LARGE_INTEGER position;
    if (!file || !SetFilePointerEx(file, by, &position, method)) return std::nullopt;
    return position.QuadPart;
}

int reportLow32(std::optional<std::uint64_t> value, std::uint32_t* out) {
    if (value && out) *out = static_cast<std::uint32_t>(*value);
    return value.has_value();
}

/// The length of the next block, provided that the file really holds that many bytes.
std::optional<std::int32_t> readBlockLength(HANDLE file, int* end) {
    std::int32_t length = 0;
    if (!utilFileReadInt(file, &length, end) || length < 0) return std::nullopt;
    if (length == 0) return 0;
    const auto position = seek(file, FILE_CURRENT, 0);
    const auto size = platform::fileSize(file);
    if (!position || !size || *position + length > *size) return std::nullopt;
    return length;
}

}  // namespace

platform::File utilFileOpen(const char16_t* name, int existingOnly, int readOnly) {
    if (!name) return nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE file = CreateFileW(asWide(name), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              existingOnly ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void utilFileClose(platform::File* file) {
    if (file && *file) platform::closeFile(std::exchange(*file, nullptr));
}

int utilFileWrite(platform::File file, const void* bytes, int length) {
    if (!file || !isRange(bytes, length)) return 0;
    for (ByteView rest = bytesOf(bytes, length); !rest.empty();) {
        DWORD count = 0;
        if (!WriteFile(file, rest.data(), static_cast<DWORD>(rest.size()), &count, nullptr) || count == 0)
            return 0;
        rest = rest.subspan(count);
    }
    return 1;
}

int utilFileWriteInt(platform::File file, std::int32_t value) {
    return utilFileWrite(file, &value, sizeof value);
}

int utilFileWriteBlock(platform::File file, const void* bytes, int length) {
    return isRange(bytes, length) && utilFileWriteInt(file, length) && utilFileWrite(file, bytes, length);
}

int utilFileRead(platform::File file, void* buffer, int length, int* count, int* end) {
    if (!file || !isRange(buffer, length)) return 0;
    const std::span out{static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(length)};
    const auto total = readUpTo(file, out);
    if (!total) return 0;
    if (count) *count = static_cast<int>(*total);
    if (end) *end = *total < out.size();
    return 1;
}

int utilFileReadInt(platform::File file, std::int32_t* value, int* end) {
    std::int32_t found = 0;
    int count = 0;
    if (!value || !utilFileRead(file, &found, sizeof found, &count, end)) return 0;
    if (count != 0 && count != sizeof found) return 0;
    *value = found;
    return 1;
}

int utilFileReadBlock(platform::File file, std::uint8_t** block, int* length, int* end) {
    if (!block || !length) return 0;
    const auto size = readBlockLength(file, end);
    if (!size) return 0;
    UtilBlock<std::uint8_t> bytes;
    if (*size > 0) {
        bytes.reset(static_cast<std::uint8_t*>(utilAlloc(*size)));
        if (!bytes || readExactly(file, {bytes.get(), static_cast<std::size_t>(*size)}) != kOk) return 0;
    }
    *block = bytes.release();
    *length = *size;
    return 1;
}

int utilFileSkipBlock(platform::File file, int* end) {
    const auto size = readBlockLength(file, end);
    return size && seek(file, FILE_CURRENT, *size);
}

int utilFileSeek(platform::File file, int origin, std::int32_t distance, std::uint32_t* position) {
    switch (origin) {
        case kSeekStart: return reportLow32(seek(file, FILE_BEGIN, distance), position);
        case kSeekCurrent: return reportLow32(seek(file, FILE_CURRENT, distance), position);
        case kSeekEnd: return reportLow32(seek(file, FILE_END, distance), position);
        default: return 0;
    }
}

int utilFileTell(platform::File file, std::uint32_t* position) {
    return utilFileSeek(file, kSeekCurrent, 0, position);
}

int utilFileSize(platform::File file, std::uint32_t* size) {
    return file && reportLow32(platform::fileSize(file), size);
}

int utilFileExists(const char16_t* name) {
    return name && GetFileAttributesW(asWide(name)) != INVALID_FILE_ATTRIBUTES;
}

int utilFileDelete(const char16_t* name) {
    return !utilFileExists(name) || platform::deleteFile(name);
}

}  // namespace vela
