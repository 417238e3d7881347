// Writing a file that a script names.
#pragma once

#include <string>

#include "support/bytes.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kFileNotWritten = 5903;

/// Creates the file or replaces it, keeping its permissions: through a draft beside it, which is renamed over
/// it, so that after kFileNotWritten it is as it was. Only where the folder takes no draft or the file cannot
/// be replaced for lack of rights or for sharing, and for a device, is the file written in place, and then a
/// failure of the writing (kFileNotWritten) can leave it empty or cut short. A full volume, a spent quota, or
/// a file that another holds open for writing (even where it shares the writing) gives kFileNotWritten with
/// the file as it was.
int writeOutputFile(const std::wstring& path, ByteView bytes);

}  // namespace vela
