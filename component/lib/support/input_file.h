// Reading a file that is to be signed or hashed: all of it, or a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "support/bytes.h"
#include "support/owned.h"
#include "support/platform.h"

namespace vela {

using FilePtr = Owned<void, platform::closeFile>;

/// The result code for a Windows error met on a path: kFileNotFound to kAccessDenied, else kUnusableFile.
int fileErrorCode(std::uint32_t systemError);

/// The file's size: kCallFailed when it cannot be had, kOutOfMemory when it does not fit an int.
int inputSize(platform::File file, int& size);

/// Reads until `out` is full or the file ends, and gives the count; nothing when a read fails.
std::optional<std::size_t> readUpTo(platform::File file, std::span<std::uint8_t> out);

/// Fills `out`; kCallFailed when a read fails or the file ends first.
int readExactly(platform::File file, std::span<std::uint8_t> out);

/// Hands the rest of the file to `consume` piece by piece. kCallFailed when a read fails; a failure of
/// `consume` ends the reading and is the result.
int readInPieces(platform::File file, const std::function<int(ByteView)>& consume);

}  // namespace vela
