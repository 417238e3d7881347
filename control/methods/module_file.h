// The DLL's own file, and the folder into which a browser installs its companions.
#pragma once

#include <windows.h>

#include <string>

#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kNoVersion = -1;

HMODULE thisModule();

/// The full path; empty when it cannot be had.
std::wstring modulePath(HMODULE module);

/// The FileVersion of the first translation in the module's version resource, or kNoVersion.
int getModuleFileVersion(HMODULE module, std::wstring& version);

/// In the ANSI code page, with a closing backslash.
std::string downloadedProgramFiles();

}  // namespace vela
