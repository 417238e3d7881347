// Writing a file that a script names.
#pragma once

#include <string>

#include "support/bytes.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kFileNotWritten = 5903;

/// Creates the file or replaces it, keeping its permissions: through a draft beside it, which is renamed over
/// it, so that after kFileNotWritten it is as it was. Where the folder takes no draft or the file cannot be
/// replaced, and for a device, the file is written in place, and a failure of the writing can cut it short.
/// kFileNotWritten when it cannot be opened for writing.
int writeOutputFile(const std::wstring& path, ByteView bytes);

}  // namespace vela
