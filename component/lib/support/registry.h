// The utility library's registry access. Names are in the ANSI code page. A function that returns an int
// gives 1 for success and 0 for failure.
#pragma once

#include <windows.h>

namespace vela {

/// The last key of the backslash-separated path under `root`; without `readOnly`, missing keys are created.
/// NULL when a key cannot be had or the path ends in a backslash.
HKEY utilRegOpenKeyPath(HKEY root, const char* path, int readOnly);

/// Closes the key, if any, and sets the handle to NULL.
void utilRegCloseKey(HKEY* key);

/// The first four bytes of a value of any type and at most 1024 bytes.
int utilRegReadDword(HKEY key, const char* name, DWORD* value);
int utilRegWriteDword(HKEY key, const char* name, DWORD value);

/// `*size` is the buffer's capacity, then the count of bytes copied. A value of up to three times the
/// capacity is cut, with no terminator added; a longer one is a failure.
int utilRegReadString(HKEY key, const char* name, char* buffer, DWORD* size);

/// Writes a REG_SZ of exactly `size` bytes.
int utilRegWriteString(HKEY key, const char* name, const char* data, DWORD size);

}  // namespace vela
