// PEM: base64 between a BEGIN and an END line that name what it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/blob.h"

namespace vela {

/// The bytes of a PEM text with one of the ';'-separated `labels`, or of bare base64; what follows the END
/// line is ignored. kMalformedData for armour that is not closed, kBadBase64 for another label.
int decodePem(std::string_view text, std::string_view labels, QXXCryptBlob& out);

/// The same, whatever the label.
int decodeAnyPem(std::string_view text, QXXCryptBlob& out);

/// Base64 in lines of 64 characters, with armour unless the label is empty.
int encodePem(ByteView bytes, std::string_view label, QXXCryptBlob& out);

/// The public forms of decodePem and encodePem, which refuse empty input. The labels may be NULL.
int QXXCrypt_PEMDecode(const char* text, int length, QXXCryptBlob* out, const char* labels);
int QXXCrypt_PEMEncode(const void* bytes, int length, QXXCryptBlob* out, const char* label);

inline constexpr int kNoPemBlock = -1;

/// Decodes the block with this label that stands at `*cursor`, after any blanks, into a new buffer, and moves
/// the cursor past its END line. kNoPemBlock when none stands there; kBadBase64 when it does not decode, as a
/// block with header lines does not.
int qxxCrypt_PEMNextBlock(const char** cursor, const char* end, const char* label, std::uint8_t** data,
                          int* size);

}  // namespace vela
