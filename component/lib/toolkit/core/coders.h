// The toolkit's base64 and hex coders. An output given as a pointer and a length follows the blob rule,
// unless it says otherwise. A failure writes nothing but the needed length. The coders do not log.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/blob.h"

namespace vela {

/// Decodes strictly, else kBadBase64: apart from line ends, the text is whole groups of four characters.
/// A blank is read as '+', and the data ends at a NUL or at the first '='.
int decodeBase64(std::string_view text, QXXCryptBlob& out);
int qxxCrypt_Base64Decode(const char* text, int length, std::uint8_t** data, int* size);

/// Lines of 64 characters, each ended by a line feed.
int qxxCrypt_Base64Encode(const void* bytes, int length, char** text, int* size);

/// No line breaks.
int qxxCrypt_Base64EncodeFlat(const void* bytes, int length, char** text, int* size);
int qxxCrypt_Base64EncodeBlob(const void* bytes, int length, QXXCryptBlob* out);

/// Always into a new block. kBadArgument for an odd length. kBadHex for a character that is no digit; the
/// block is still handed out, at its full size with zeros from the bad pair on, for the caller to free.
int QXXCrypt_HexDecode(const char* text, int length, std::uint8_t** data, int* size);

/// Upper case, always into a new block.
int QXXCrypt_HexEncode(const void* bytes, int length, char** text, int* size);

/// The digit's value, 0 to 15; kBadHex for any other character.
int qxxCrypt_HexDigitValue(int character);

}  // namespace vela
