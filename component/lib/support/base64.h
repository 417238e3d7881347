// Base64 (RFC 4648): the coding itself, one decoder with the readings of its callers, and the utility
// library's coders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace vela {

enum class Base64Layout {
    kFlat,   ///< No line breaks.
    kLines,  ///< Lines of 64 characters, each ended by a line feed, the last too.
};

std::string base64Encode(ByteView bytes, Base64Layout layout);

/// The character's value, 0 to 63; -1 when it is not in the alphabet.
int utilBase64Value(int character);

/// The ways of reading base64 text, which differ in what ends the data, what may stand among it and what they
/// ask of the last group. Bits that make no byte are never looked at.
enum class Base64Reading {
    /// The utility library's: up to the first '=', which must pad a group, past any character outside the
    /// alphabet.
    kLenient,
    /// The toolkit's: up to the first '=' or NUL, past line ends, with a blank read as '+'; a last group that
    /// is not whole is padded. Counted without its line ends, the text, what follows the data included, is
    /// whole groups of four characters.
    kToolkit,
    /// For values that are nothing but base64: white space (blank, tab, CR, LF) anywhere aside, whole groups,
    /// the last padded with '=' as its bytes need and followed by white space alone.
    kStrict,
};

/// The bytes of the text as the reading takes it; nothing for a text that it refuses.
std::optional<SecretBytes> base64Decode(std::string_view text, Base64Reading reading);

/// The text in a block for utilFree, or NULL. With `wrap` = 1 a line feed follows each line that whole groups
/// have filled, and one more ends the text. `outLength` may be NULL.
char* utilBase64Encode(const void* bytes, int length, int wrap, int* outLength);

/// The bytes and a NUL in a block for utilFree; NULL for a misplaced '='. The text is read up to its NUL or
/// its first '=', whatever `length` says, and characters outside the alphabet are skipped; with
/// `spaceAsPlus` = 1 a blank is a '+'. `outLength` may be NULL.
std::uint8_t* utilBase64Decode(const char* text, int length, int spaceAsPlus, int* outLength);

}  // namespace vela
