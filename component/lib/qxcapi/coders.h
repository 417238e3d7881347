// The CryptoAPI toolkit's names for the coders of toolkit/core, whose rules hold unless it says otherwise
// here. All of these accept empty input.
#pragma once

#include <cstdint>

#include "toolkit/core/blob.h"

namespace vela {

/// Lines of 64 characters, each ended by a line feed.
int qxbase64_encode(const void* bytes, int length, char** text, int* size);

/// In a caller's buffer that has room for it, a zero byte follows the data.
int qxbase64_decode(const char* text, int length, std::uint8_t** data, int* size);

/// PEM with one of the ';'-separated `labels`, which may be NULL, or bare base64. Terminated likewise.
int qxpem_decode(const char* text, int length, QXXCryptBlob* out, const char* labels);

/// PEM; without a label base64 lines, and then kBufferTooSmall does not report the needed length.
int QXXCAPI_Encode(const void* bytes, int length, QXXCryptBlob* out, const char* label);

/// Always into a new block; after a failure `*data` is NULL. An odd last character is ignored.
int qxhex_decode(const char* text, int length, std::uint8_t** data, int* size);

/// The digit's value, 0 to 15; -1 for any other character.
int qxhex_digit(int character);

}  // namespace vela
