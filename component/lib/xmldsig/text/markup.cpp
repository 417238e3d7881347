/*
 * Finds its way through XML by delimiters alone, and apart from the two functions that build a new
 * string, hands back views into the caller's text. firstPiece does the cutting; fromDeclaration
 * and prologOf call it in a loop, dropping piece after piece from the front until one ends the
 * search. What is left is therefore a tail of the same buffer, so differences of sizes or data
 * pointers serve as offsets. The views last no longer than that buffer.
 */
#include "xmldsig/text/markup.h"

#include <algorithm>
#include <array>

#include "support/text.h"

namespace vela {
namespace {

constexpr auto kNowhere = std::string_view::npos;

struct Brackets {
    Markup kind;
    std::string_view opening;
    std::string_view closing;
};

/// The markup inside which nothing has a meaning but its end.
constexpr std::array kOpaque{
    Brackets{Markup::kComment, "<!--", "-->"},
    Brackets{Markup::kInstruction, "<?", "?>"},
    Brackets{Markup::kCdata, kCdataOpening, kCdataClosing},
};

const Brackets* opaqueAt(std::string_view text) {
    const auto* found =
        std::ranges::find_if(kOpaque, [&](const Brackets& each) { return text.starts_with(each.opening); });
    return found == kOpaque.end() ? nullptr : found;
}

// The position just past the closing, or kNowhere. The search starts behind the opening, so
// "<!-->" does not close itself, while "<!--a-->" ends at 8.
std::size_t endOf(std::string_view text, std::size_t at, const Brackets& brackets) {
    const auto closing = text.find(brackets.closing, at + brackets.opening.size());
    return closing == kNowhere ? kNowhere : closing + brackets.closing.size();
}

/// The end of a tag, or of a DOCTYPE with the declarations inside it.
std::size_t endOfNested(std::string_view text) {
    // The '<' at index 0 is already counted, hence the loop starts at 1. In `<!DOCTYPE a [<!ENTITY
    // b "c>">]>` the inner declaration raises the depth to 2, the '>' in quotes is skipped, and
    // only the last '>' brings it to 0.
    int depth = 1;
    for (std::size_t at = 1; at < text.size();) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            // A quoted value acts as brackets whose two ends are the same character. If it is
            // never closed, `at` becomes kNowhere, which exceeds any size and so ends the loop.
            at = endOf(text, at, {Markup::kText, text.substr(at, 1), text.substr(at, 1)});
        } else if (const Brackets* opaque = c == '<' ? opaqueAt(text.substr(at)) : nullptr) {
            at = endOf(text, at, *opaque);
        } else {
            ++at;
            if (c == '<') ++depth;
            if (c == '>' && --depth == 0) return at;
        }
    }
    return kNowhere;
}

}  // namespace

XmlPiece firstPiece(std::string_view text) {
    // Empty text gives an empty kText piece, and that is what stops prologOf at the end of its
    // input.
    if (!text.starts_with('<')) return {Markup::kText, text.substr(0, text.find('<'))};
    const Brackets* opaque = opaqueAt(text);
    const std::size_t end = opaque ? endOf(text, 0, *opaque) : endOfNested(text);
    if (end == kNowhere) return {Markup::kUnclosed, text};
    if (opaque) return {opaque->kind, text.substr(0, end)};
    return {text.starts_with("<!DOCTYPE") ? Markup::kDoctype : Markup::kTag, text.substr(0, end)};
}

bool startsWithDeclaration(std::string_view text) {
    constexpr std::string_view kOpening = "<?xml";
    // The blank must follow at once, or "<?xml-stylesheet" would pass for a declaration.
    return text.starts_with(kOpening) && text.find_first_of(kXmlBlanks, kOpening.size()) == kOpening.size();
}

std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.substr(text.starts_with(kMark) ? kMark.size() : 0);
}

std::string_view fromDeclaration(std::string_view text) {
    // A byte-order mark counts as text here and is passed over. Text pieces cannot be empty while
    // `rest` is not, so each turn makes progress.
    for (std::string_view rest = text; !rest.empty();) {
        if (startsWithDeclaration(rest)) return rest;
        const XmlPiece piece = firstPiece(rest);
        if (piece.kind != Markup::kText && piece.kind != Markup::kComment) break;
        rest.remove_prefix(piece.text.size());
    }
    return withoutByteOrderMark(text);
}

Prolog prologOf(std::string_view text) {
    Prolog prolog;
    std::string_view rest = trimStart(text, kXmlBlanks);
    for (;;) {
        const XmlPiece piece = firstPiece(rest);
        const std::string_view after = trimStart(rest.substr(piece.text.size()), "\r\n");
        if (piece.kind == Markup::kDoctype) {
            // Without the first, a second one would pass for well-formed.
            if (!prolog.doctype.empty()) return {};
            // The line ends go with the DOCTYPE: "<!DOCTYPE a>" before CR LF makes 14 characters,
            // and cutting them leaves no empty line.
            prolog.doctype = rest.substr(0, rest.size() - after.size());
        } else if (piece.kind != Markup::kComment && piece.kind != Markup::kInstruction) {
            prolog.text = text.substr(0, text.size() - rest.size());
            return prolog;
        }
        rest = trimStart(after, kXmlBlanks);
    }
}

std::string withCrLf(std::string_view text) {
    std::string result;
    if (startsWithDeclaration(text)) {
        const auto end = text.find("?>");
        // Only what precedes "?>" is copied unchanged; the "?>" itself goes through the loop with
        // the rest.
        result = text.substr(0, end == kNowhere ? text.size() : end);
        text.remove_prefix(result.size());
    }
    char previous = 0;
    for (const char c : text) {
        if (c != '\r' && c != '\n') {
            result += c;
        } else if (c == '\r' || previous != '\r') {
            // A CR writes the pair at once, and an LF right after it writes nothing. Two LFs in a
            // row still make two line ends.
            result += "\r\n";
        }
        previous = c;
    }
    return result;
}

std::string dsigStripInterTagWhitespace(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (;;) {
        const auto closing = text.find('>');
        const auto opening = text.find('<', closing);
        if (opening == kNowhere) return result.append(text);
        // True also when '<' follows '>' directly. For "<a> <b>", `closing` is 2 and `opening` is
        // 4, so "<a>" is kept and the next turn starts at "<b>".
        const bool blank = text.find_first_not_of(kBlanks, closing + 1) == opening;
        result += text.substr(0, blank ? closing + 1 : opening);
        text.remove_prefix(opening);
    }
}

}  // namespace vela
