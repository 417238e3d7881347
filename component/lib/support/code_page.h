// Conversions between UTF-16 and the Windows code pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace vela {

inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageGb2312 = 936;
inline constexpr unsigned kCodePageBig5 = 950;
inline constexpr unsigned kCodePageUtf8 = 65001;

/// The text as UTF-16; nothing when its bytes are not valid in the code page.
std::optional<std::u16string> toWideExactly(unsigned codePage, std::string_view text);

/// The text in the code page; nothing when a character would become '?' or a look-alike.
std::optional<std::string> fromWideExactly(unsigned codePage, std::u16string_view text);

/// The same, leaving no copy of the text in memory.
std::optional<SecretText<char>> secretFromWideExactly(unsigned codePage, std::u16string_view text);

// The functions below replace what they cannot convert, as Windows does. Each sets `*out` to NULL, then to a
// block for utilFree, and returns the count of units in it, with the terminator when `length` is -1. A failed
// conversion gives 0, exhausted memory -1.

int utilMultiByteToWide(unsigned codePage, const char* text, int length, char16_t** out);
int utilWideToMultiByte(unsigned codePage, const char16_t* text, int length, char** out);

int utilUtf8ToWide(const char* text, int length, char16_t** out);
int utilWideToUtf8(const char16_t* text, int length, char** out);
int utilBig5ToWide(const char* text, int length, char16_t** out);
int utilWideToBig5(const char16_t* text, int length, char** out);
int utilUtf8ToBig5(const char* text, int length, char** out);
int utilBig5ToUtf8(const char* text, int length, char** out);

}  // namespace vela
