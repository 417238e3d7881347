#include "support/hex.h"

#include "support/guard.h"
#include "support/heap.h"

namespace vela {
namespace {

std::string spellNibbles(ByteView bytes, std::string_view digits) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace

std::string hexEncode(ByteView bytes) {
    return spellNibbles(bytes, "0123456789ABCDEF");
}

std::optional<SecretBytes> hexDecode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    SecretBytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::optional<SecretBytes> hexDecodeNumber(std::string_view text) {
    return hexDecode(std::string(text.size() % 2, '0').append(text));
}

int hexDigitValue(int character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

int utilBytesToLetterHex(const void* bytes, int length, char** out) {
    return guardedOr(0, [&] {
        if (!out || !isRange(bytes, length)) return 0;
        *out = utilBlockOf(spellNibbles(bytesOf(bytes, length), "ABCDEFGHIJKLMNOP"));
        return *out ? 1 : 0;
    });
}

}  // namespace vela
