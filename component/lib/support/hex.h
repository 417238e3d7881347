#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace vela {

/// Two upper-case digits a byte.
std::string hexEncode(ByteView bytes);

/// The bytes of the digit pairs, in either case; nothing for an odd length or a character that is no digit.
std::optional<SecretBytes> hexDecode(std::string_view text);

/// The same for a number: of an odd count of digits, the first stands alone.
std::optional<SecretBytes> hexDecodeNumber(std::string_view text);

/// The digit's value, 0 to 15; -1 for any other character.
int hexDigitValue(int character);

/// Writes each nibble as a letter from 'A' to 'P', into a block for utilFree. 1, or 0 on failure.
int utilBytesToLetterHex(const void* bytes, int length, char** out);

}  // namespace vela
