/*
 * Converts XML text from a code page to UTF-8 and back, and UTF-8 to the ANSI code page; pure
 * ASCII passes through unchanged. Reading, in toUtf8, yields nothing as soon as the bytes hold
 * something that the encoding lacks. Writing, in encodeXml, cuts the text into pieces of markup
 * and hands them in order to one Encoder, which puts a character reference where a character has
 * no dependable bytes and fails where no reference may stand. The table of departures serves both
 * ways, but a disputed character is refused by neither: it is still read, and written raw only
 * where a reference is impossible.
 */
#include "xmldsig/text/encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "support/bytes.h"
#include "support/code_page.h"
#include "support/format.h"
#include "support/heap.h"
#include "xmldsig/model/codes.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

// kUntried is what a fresh cache entry of the Encoder holds; fitOf never returns it.
enum class Fit : std::uint8_t {
    kUntried,
    kExact,
    kDisputed,  ///< The encoding has it, but some decoders read the bytes as another character, or as none.
    kMissing,
};

// Both ends are included, and the lead byte is the high half of the number. A range may thus run
// over a change of lead byte: 0xA1FE to 0xA242 takes in the pair A1 FE and those from A2 40 to A2
// 42.
struct CodeRange {
    unsigned codePage;
    unsigned first;
    unsigned last;
    Fit fit;
};

/// Where the code pages of Windows depart from Big5 and GB2312 as other platforms know them.
constexpr auto kDepartures = std::to_array<CodeRange>({
    {kCodePageBig5, 0xA145, 0xA145, Fit::kDisputed},
    {kCodePageBig5, 0xA14E, 0xA14E, Fit::kDisputed},
    {kCodePageBig5, 0xA15A, 0xA15A, Fit::kDisputed},
    {kCodePageBig5, 0xA1C2, 0xA1C3, Fit::kDisputed},
    {kCodePageBig5, 0xA1C5, 0xA1C5, Fit::kDisputed},
    {kCodePageBig5, 0xA1E3, 0xA1E3, Fit::kDisputed},
    {kCodePageBig5, 0xA1F2, 0xA1F3, Fit::kDisputed},
    {kCodePageBig5, 0xA1FE, 0xA242, Fit::kDisputed},
    {kCodePageBig5, 0xA244, 0xA244, Fit::kDisputed},
    {kCodePageBig5, 0xA246, 0xA247, Fit::kDisputed},
    {kCodePageBig5, 0xA3C0, 0xA3E1, Fit::kDisputed},
    {kCodePageBig5, 0xF9D6, 0xF9FE, Fit::kDisputed},
    {kCodePageGb2312, 0xA1A4, 0xA1A4, Fit::kDisputed},
    {kCodePageGb2312, 0xA1AA, 0xA1AA, Fit::kDisputed},
    {kCodePageGb2312, 0xA2A1, 0xA2AA, Fit::kMissing},
    {kCodePageGb2312, 0xA6E0, 0xA6F5, Fit::kMissing},
    {kCodePageGb2312, 0xA8BB, 0xA8C0, Fit::kMissing},
});

/// Below this, either byte makes a character one of GBK, which code page 936 adds to GB2312.
constexpr unsigned kLeastGb2312Byte = 0xA1;

constexpr char32_t kFirstPrivate = 0xE000;
constexpr char32_t kLastPrivate = 0xF8FF;
constexpr char32_t kPlaneSize = 0x10000;

/// What Windows makes of the bytes 0x80 and 0xFF, which are no characters of Big5 or GB2312.
constexpr std::u16string_view kStrayBytes = u"\x0080\xF8F5\xF8F8";

// The cast makes the test independent of whether plain char is signed.
bool isAscii(char c) {
    return static_cast<signed char>(c) >= 0;
}

bool isPrivate(char32_t character) {
    return character >= kFirstPrivate && character <= kLastPrivate;
}

/// How the readers of the encoding agree on a character of two bytes that Windows has.
Fit fitOf(unsigned codePage, unsigned lead, unsigned trail) {
    if (codePage == kCodePageGb2312 && std::min(lead, trail) < kLeastGb2312Byte) return Fit::kMissing;
    // The bytes A2 and A5 give 0xA2A5, which for GB2312 lies within 0xA2A1 to 0xA2AA and so is
    // kMissing.
    const unsigned number = lead << 8 | trail;
    const auto* departure = std::ranges::find_if(kDepartures, [&](const CodeRange& range) {
        return range.codePage == codePage && number >= range.first && number <= range.last;
    });
    return departure == kDepartures.end() ? Fit::kExact : departure->fit;
}

/// Code page 936 reads GBK, which adds many characters to GB2312: a text that declares GB2312 holds none of
/// them, nor a character that only some of its readers know.
bool isGb2312(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (isAscii(text[at])) continue;
        // A lead byte at the very end has no trail byte.
        if (at + 1 == text.size()) return false;
        const unsigned lead = static_cast<std::uint8_t>(text[at]);
        const unsigned trail = static_cast<std::uint8_t>(text[++at]);
        // kDisputed passes, so a text with 0xA1A4 is still read.
        if (fitOf(kCodePageGb2312, lead, trail) == Fit::kMissing) return false;
    }
    return true;
}

bool isAllAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return isAscii(c); });
}

/// Takes a character of several bytes off valid UTF-8.
char32_t takeCharacter(std::string_view& text) {
    // The text must begin with a byte that is not ASCII: the count of leading one bits is the
    // length of the character, and would be 0 for ASCII.
    const auto lead = static_cast<std::uint8_t>(text.front());
    const std::string_view bytes = text.substr(0, std::countl_one(lead));
    // The shift binds before the mask. For E2 82 AC the length is 3, the mask 0x0F and the start
    // 2; the two bytes that follow bring in 0x02 and 0x2C, which makes 0x20AC.
    char32_t character = lead & 0x7Fu >> bytes.size();
    for (const char c : bytes.substr(1)) character = character << 6 | (c & 0x3F);
    text.remove_prefix(bytes.size());
    return character;
}

// Appends to a string that the caller owns and must keep alive. After a failure that string holds
// the part written so far.
class Encoder {
public:
    Encoder(unsigned codePage, std::string& out) : codePage_(codePage), out_(out) {}

    int write(const XmlPiece& piece) {
        switch (piece.kind) {
            case Markup::kText: return write(piece.text, Place::kReferable);
            case Markup::kCdata: return write(piece.text, Place::kCdata);
            case Markup::kTag: return writeTag(piece.text);
            // Whatever is not text, CDATA or a tag gets no references, since in a comment, for
            // example, one would stay as plain characters.
            default: return write(piece.text, Place::kLiteral);
        }
    }

private:
    enum class Place { kLiteral, kReferable, kCdata };

    /// A character of this encoding: two bytes.
    struct Code {
        Fit fit = Fit::kUntried;
        std::array<char, 2> bytes{};
    };

    Code lookUp(char32_t character) const {
        const auto bytes = fromWideExactly(codePage_, std::u16string(1, static_cast<char16_t>(character)));
        // A private character is refused even if Windows has bytes for it, because toUtf8 would
        // not read it back. A single byte is no character here either, as ASCII never gets this
        // far.
        if (isPrivate(character) || !bytes || bytes->size() != 2) return {Fit::kMissing};
        return {fitOf(codePage_, bytesOf(*bytes)[0], bytesOf(*bytes)[1]), {(*bytes)[0], (*bytes)[1]}};
    }

    Code codeOf(char32_t character) {
        // Must come before the cache, which has entries for the first plane only, and before
        // lookUp, which narrows to 16 bits. U+1F600 therefore always becomes a reference or an
        // error.
        if (character >= kPlaneSize) return {Fit::kMissing};
        Code& code = codes_[character];
        if (code.fit == Fit::kUntried) code = lookUp(character);
        return code;
    }

    int writeCharacter(char32_t character, Place place) {
        const Code code = codeOf(character);
        // Where no reference can stand, disputed bytes are better than failure; elsewhere the
        // reference avoids the dispute.
        if (code.fit == Fit::kExact || (code.fit == Fit::kDisputed && place == Place::kLiteral)) {
            out_.append(code.bytes.data(), code.bytes.size());
            return kOk;
        }
        if (place == Place::kLiteral) return kUnwritableCharacter;
        // References are not expanded inside CDATA, so the section is closed before the reference
        // and a new one opened after it. A parser still sees the same characters.
        if (place == Place::kCdata) out_ += kCdataClosing;
        out_ += formatText("&#x%X;", static_cast<unsigned>(character));
        if (place == Place::kCdata) out_ += kCdataOpening;
        return kOk;
    }

    int write(std::string_view text, Place place) {
        for (;;) {
            // Each round copies a run of ASCII, perhaps empty, and then one longer character.
            const std::size_t plain = std::ranges::find_if_not(text, isAscii) - text.begin();
            if (plain > 0) out_ += text.substr(0, plain);
            text.remove_prefix(plain);
            if (text.empty()) return kOk;
            QX_TRY(writeCharacter(takeCharacter(text), place));
        }
    }

    // Names cannot hold references but quoted attribute values can, so the tag is written in
    // alternating stretches until the rest is ASCII.
    int writeTag(std::string_view tag) {
        while (!isAllAscii(tag)) {
            const auto opening = std::min(tag.find_first_of("\"'"), tag.size());
            QX_TRY(write(tag.substr(0, opening), Place::kLiteral));
            tag.remove_prefix(opening);
            if (tag.empty()) break;
            // The stretch includes both quotes: with the closing one at index 3, end is 4. Without
            // a closing quote it is the whole rest.
            const auto end = std::min(tag.find(tag.front(), 1), tag.size() - 1) + 1;
            QX_TRY(write(tag.substr(0, end), Place::kReferable));
            tag.remove_prefix(end);
        }
        out_ += tag;
        return kOk;
    }

    unsigned codePage_;
    std::string& out_;
    // One entry for each character of the first plane, so that a character is converted once
    // however often it occurs.
    std::vector<Code> codes_ = std::vector<Code>(kPlaneSize);
};

}  // namespace

std::optional<std::string> toUtf8(unsigned codePage, std::string_view text) {
    if (isAllAscii(text)) return std::string{text};
    // Has to look at the bytes: once converted, a character of GBK looks like any other.
    if (codePage == kCodePageGb2312 && !isGb2312(text)) return std::nullopt;
    const auto wide = toWideExactly(codePage, text);
    if (!wide) return std::nullopt;
    const auto isStray = [](char16_t unit) { return kStrayBytes.find(unit) != kStrayBytes.npos; };
    // UTF-8 is exempt, since there U+0080 is a character in its own right.
    if (codePage != kCodePageUtf8 && std::ranges::any_of(*wide, isStray)) return std::nullopt;
    // What a user defined in the private area of Windows, no other reader knows.
    const bool declared = codePage == kCodePageBig5 || codePage == kCodePageGb2312;
    if (declared && std::ranges::any_of(*wide, isPrivate)) return std::nullopt;
    return fromWideExactly(kCodePageUtf8, *wide);
}

std::string toAnsi(std::string_view text) {
    if (isAllAscii(text)) return std::string{text};
    UtilBlock<char16_t> wide;
    UtilBlock<char> ansi;
    const int units = utilUtf8ToWide(text.data(), lengthOf(text), outPtr(wide));
    // Empty text has already returned as ASCII, so a length of 0 can only mean failure; either
    // conversion failing ends in the exception below.
    const int length = units > 0 ? utilWideToMultiByte(kCodePageAnsi, wide.get(), units, outPtr(ansi)) : 0;
    if (length <= 0) throw std::bad_alloc{};
    return std::string{textOf(ansi.get(), length)};
}

// Expects valid UTF-8. On failure out keeps its old value, for the new text is built apart and
// moved in last.
int encodeXml(unsigned codePage, std::string xml, std::string& out) {
    if (codePage == kCodePageUtf8 || isAllAscii(xml)) {
        out = std::move(xml);
        return kOk;
    }
    std::string bytes;
    bytes.reserve(xml.size());
    Encoder encoder{codePage, bytes};
    for (std::string_view rest = xml; !rest.empty();) {
        const XmlPiece piece = firstPiece(rest);
        QX_TRY(encoder.write(piece));
        rest.remove_prefix(piece.text.size());
    }
    out = std::move(bytes);
    return kOk;
}

}  // namespace vela
