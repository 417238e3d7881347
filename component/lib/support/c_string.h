// The utility library's functions on NUL-terminated byte strings. Each accepts NULL.
#pragma once

namespace vela {

/// The length; -1 for NULL.
int utilStrLen(const char* text);

/// As utilMemCompare, but it stops after a NUL that both texts share.
int utilStrNCompare(const char* a, const char* b, int count);

/// Copies at most `count` characters, and a NUL only when fewer were copied. Returns the position after the
/// last character copied; NULL when either pointer is.
char* utilStrNCopy(char* destination, const char* source, int count);

/// Appends `source` and its NUL.
void utilStrCat(char* destination, const char* source);

/// A copy that the caller frees with utilFree; NULL for NULL or when there is no memory.
char* utilStrDup(const char* text);

}  // namespace vela
