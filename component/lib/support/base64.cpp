#include "support/base64.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "support/guard.h"
#include "support/heap.h"

namespace vela {
namespace {

using namespace std::string_view_literals;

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

/// Gathers sextets into bytes.
class Gatherer {
public:
    /// Makes room for a text of `length` characters.
    explicit Gatherer(std::size_t length) { bytes_.reserve(length / 4 * 3 + 2); }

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
    SecretBytes take() { return std::move(bytes_); }

private:
    static constexpr int kGroupSize = 4;  ///< Sextets to a group of three bytes.

    SecretBytes bytes_;
    std::uint32_t bits_ = 0;
    int inGroup_ = 0;
};

constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kLineEnds = "\r\n";

/// Whether the text, counted without its line ends, is whole groups of four characters.
bool isWholeGroups(std::string_view text) {
    const auto isLineEnd = [](char c) { return kLineEnds.find(c) != kLineEnds.npos; };
    const auto lineEnds = static_cast<std::size_t>(std::ranges::count_if(text, isLineEnd));
    return (text.size() - lineEnds) % 4 == 0;
}

/// Feeds the text's sextets to the gatherer; false for a text that the reading refuses.
bool gather(std::string_view text, Base64Reading reading, bool spaceAsPlus, Gatherer& gatherer) {
    using enum Base64Reading;
    if (reading == kToolkit && !isWholeGroups(text)) return false;
    // The toolkit's text has a length of its own, and ends at a NUL within it too.
    const std::string_view data = text.substr(0, text.find_first_of(reading == kToolkit ? "=\0"sv : "="sv));
    const std::string_view passedOver = reading == kStrict ? kWhiteSpace : kLineEnds;
    for (const char c : data) {
        const int value = utilBase64Value(c == ' ' && spaceAsPlus ? '+' : c);
        if (value >= 0) {
            gatherer.add(value);
        } else if (reading != kLenient && passedOver.find(c) == passedOver.npos) {
            return false;
        }
    }
    if (!text.substr(data.size()).starts_with('=')) return reading == kLenient || gatherer.groupIsComplete();
    if (!gatherer.mayPad()) return false;
    if (reading != kStrict) return true;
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

std::optional<SecretBytes> base64Decode(std::string_view text, Base64Reading reading) {
    Gatherer gatherer{text.size()};
    if (!gather(text, reading, reading == Base64Reading::kToolkit, gatherer)) return std::nullopt;
    return gatherer.take();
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
        Gatherer gatherer{whole.size()};
        if (!gather(whole, Base64Reading::kLenient, spaceAsPlus == 1, gatherer)) return nullptr;
        return reinterpret_cast<std::uint8_t*>(handOut(textOf(gatherer.bytes()), outLength));
    });
}

}  // namespace vela
