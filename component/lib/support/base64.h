// Base64 (RFC 4648): the coding itself, a strict decoder for values that are nothing but base64, and the
// utility library's lenient coders. The toolkit has strict ones of its own rule.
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

/// Gathers sextets into bytes. What to do with other characters and with padding is the caller's rule.
class Base64Gatherer {
public:
    /// Makes room for a text of `length` characters.
    explicit Base64Gatherer(std::size_t length) { bytes_.reserve(length / 4 * 3 + 2); }

    void add(int sextet) {
        bits_ = bits_ << 6 | static_cast<std::uint32_t>(sextet);
        ++inGroup_;
        // From the second sextet of a group on, each completes the byte above 2 bits for each still to come.
        if (inGroup_ > 1) bytes_.push_back(static_cast<std::uint8_t>(bits_ >> 2 * (kGroupSize - inGroup_)));
        inGroup_ %= kGroupSize;
    }

    /// A '=' in the place of a sextet: it ends the group and adds no byte.
    void pad() { inGroup_ = (inGroup_ + 1) % kGroupSize; }

    bool groupIsComplete() const { return inGroup_ == 0; }
    /// Padding may only follow the second or third sextet of a group.
    bool mayPad() const { return inGroup_ >= 2; }
    /// The complete bytes so far.
    ByteView bytes() const { return bytes_; }

private:
    static constexpr int kGroupSize = 4;  ///< Sextets to a group of three bytes.

    SecretBytes bytes_;
    std::uint32_t bits_ = 0;
    int inGroup_ = 0;
};

/// The character's value, 0 to 63; -1 when it is not in the alphabet.
int utilBase64Value(int character);

/// The bytes of a text that is base64 and nothing else, white space (blank, tab, CR, LF) anywhere aside:
/// whole groups, the last padded with '=' as its bytes need and followed by white space alone. Bits that make
/// no byte are not looked at. Nothing for any other text.
std::optional<Bytes> base64DecodeStrictly(std::string_view text);

/// The text in a block for utilFree, or NULL. With `wrap` = 1 a line feed follows each line that whole groups
/// have filled, and one more ends the text. `outLength` may be NULL.
char* utilBase64Encode(const void* bytes, int length, int wrap, int* outLength);

/// The bytes and a NUL in a block for utilFree; NULL for a misplaced '='. The text is read up to its NUL or
/// its first '=', whatever `length` says, and characters outside the alphabet are skipped; with
/// `spaceAsPlus` = 1 a blank is a '+'. `outLength` may be NULL.
std::uint8_t* utilBase64Decode(const char* text, int length, int spaceAsPlus, int* outLength);

}  // namespace vela
