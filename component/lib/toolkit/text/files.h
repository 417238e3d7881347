// Reading, hashing and deleting files. A Windows error on the path gives the code of fileErrorCode.
#pragma once

#include <cstdint>

#include "support/platform.h"

namespace vela {

/// The whole content, or when `flags` hold a hash id other than 0 its digest, in a new block for
/// qxxCrypt_free. kCallFailed when not all of it can be read. Without a hash, an empty file gives
/// kUnusableFile and one too large for `length` kOutOfMemory. An invalid `file` reports why its opening
/// failed.
int QXXCrypt_ReadFileAndHash(platform::File file, int flags, int reserved, std::uint8_t** data, int* length);
int QXXCrypt_ReadFileAndHashA(const char* path, int flags, int reserved, std::uint8_t** data, int* length);
int QXXCrypt_ReadFileAndHashW(const char16_t* path, int flags, int reserved, std::uint8_t** data,
                              int* length);

int QXXCrypt_DeleteFileA(const char* path);
int QXXCrypt_DeleteFileW(const char16_t* path);

}  // namespace vela
