// Writing a file that a script names: all of it, or nothing.
#pragma once

#include <string>

#include "support/bytes.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kFileNotWritten = 5903;

/// Creates the file or replaces it, keeping its permissions. After kFileNotWritten it is as it was.
int writeOutputFile(const std::wstring& path, ByteView bytes);

}  // namespace vela
