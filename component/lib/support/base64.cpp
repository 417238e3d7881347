#include "support/base64.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "support/guard.h"
#include "support/heap.h"

namespace vela {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBytesPerLine = 48;

constexpr auto kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}();

void appendGroups(ByteView bytes, std::string& text) {
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 3; ++i) bits = bits << 8 | (i < count ? bytes[at + i] : 0);
        for (std::size_t i = 0; i < 4; ++i) text += i <= count ? kAlphabet[bits >> (18 - 6 * i) & 0x3F] : '=';
    }
}

enum class Reading {
    kLenient,  ///< Up to the first '=', past any character outside the alphabet.
    kStrict,   ///< As base64DecodeStrictly says.
};

constexpr std::string_view kWhiteSpace = " \t\r\n";

/// Feeds the text's sextets to the gatherer; false for a text that the reading refuses.
bool gather(std::string_view text, Reading reading, bool spaceAsPlus, Base64Gatherer& gatherer) {
    const std::string_view data = text.substr(0, text.find('='));
    for (const char c : data) {
        const int value = utilBase64Value(c == ' ' && spaceAsPlus ? '+' : c);
        if (value >= 0) {
            gatherer.add(value);
        } else if (reading == Reading::kStrict && kWhiteSpace.find(c) == kWhiteSpace.npos) {
            return false;
        }
    }
    if (data.size() == text.size()) return reading == Reading::kLenient || gatherer.groupIsComplete();
    if (!gatherer.mayPad()) return false;
    if (reading == Reading::kLenient) return true;
    // Each '=' stands for a sextet that the last group lacks, and only white space may follow them.
    for (const char c : text.substr(data.size())) {
        if (c == '=' && !gatherer.groupIsComplete()) {
            gatherer.pad();
        } else if (kWhiteSpace.find(c) == kWhiteSpace.npos) {
            return false;
        }
    }
    return gatherer.groupIsComplete();
}

char* handOut(std::string_view result, int* outLength) {
    const int length = lengthOf(result);
    char* block = utilBlockOf(result);
    if (block && outLength) *outLength = length;
    return block;
}

}  // namespace

std::string base64Encode(ByteView bytes, Base64Layout layout) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / kBytesPerLine + 1);
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        appendGroups(bytes.subspan(at, std::min(kBytesPerLine, bytes.size() - at)), text);
        if (layout == Base64Layout::kLines) text += '\n';
    }
    return text;
}

int utilBase64Value(int character) {
    return character >= 0 && character < 256 ? kValues[character] : -1;
}

std::optional<Bytes> base64DecodeStrictly(std::string_view text) {
    Base64Gatherer gatherer{text.size()};
    if (!gather(text, Reading::kStrict, false, gatherer)) return std::nullopt;
    return Bytes{gatherer.bytes().begin(), gatherer.bytes().end()};
}

char* utilBase64Encode(const void* bytes, int length, int wrap, int* outLength) {
    return guardedOr<char*>(nullptr, [&]() -> char* {
        if (!isRange(bytes, length)) return nullptr;
        const ByteView input = bytesOf(bytes, length);
        std::string text = base64Encode(input, wrap == 1 ? Base64Layout::kLines : Base64Layout::kFlat);
        if (wrap == 1 && input.size() % kBytesPerLine == 0) text += '\n';
        return handOut(text, outLength);
    });
}

std::uint8_t* utilBase64Decode(const char* text, int /*length*/, int spaceAsPlus, int* outLength) {
    return guardedOr<std::uint8_t*>(nullptr, [&]() -> std::uint8_t* {
        if (!text) return nullptr;
        const std::string_view whole = text;
        Base64Gatherer gatherer{whole.size()};
        if (!gather(whole, Reading::kLenient, spaceAsPlus == 1, gatherer)) return nullptr;
        return reinterpret_cast<std::uint8_t*>(handOut(textOf(gatherer.bytes()), outLength));
    });
}

}  // namespace vela
