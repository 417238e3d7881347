// The utility library's files, and the counted blocks that it keeps in them: a 32-bit length, then the bytes.
// A function that returns an int gives 1 for success and 0 for failure, which a NULL file always is.
#pragma once

#include <cstdint>

#include "support/platform.h"

namespace vela {

enum UtilSeekOrigin : int { kSeekStart = 1, kSeekCurrent, kSeekEnd };

/// An inheritable handle, shared for reading and writing; NULL on failure. Without `existingOnly` a missing
/// file is created.
platform::File utilFileOpen(const char16_t* name, int existingOnly, int readOnly);

/// Closes the file, if any, and sets the handle to NULL.
void utilFileClose(platform::File* file);

int utilFileWrite(platform::File file, const void* bytes, int length);
int utilFileWriteInt(platform::File file, std::int32_t value);
int utilFileWriteBlock(platform::File file, const void* bytes, int length);

/// Reads until `length` bytes have come, or the file ends, which sets `*end`. Either output may be NULL.
int utilFileRead(platform::File file, void* buffer, int length, int* count, int* end);

// For the next three, a file that ends before the item is a success with `*end` set and a value or length of
// 0. A file that ends inside the item is a failure, and so is a negative length.

int utilFileReadInt(platform::File file, std::int32_t* value, int* end);
/// The block is for utilFree; an empty one is NULL.
int utilFileReadBlock(platform::File file, std::uint8_t** block, int* length, int* end);
int utilFileSkipBlock(platform::File file, int* end);

/// Positions and sizes are their low 32 bits; these outputs may be NULL.
int utilFileSeek(platform::File file, int origin, std::int32_t distance, std::uint32_t* position);
int utilFileTell(platform::File file, std::uint32_t* position);
int utilFileSize(platform::File file, std::uint32_t* size);

int utilFileExists(const char16_t* name);
/// Also succeeds when there is no such file.
int utilFileDelete(const char16_t* name);

}  // namespace vela
