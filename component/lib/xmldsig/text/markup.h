// Finding one's way in XML text without parsing it. No character that these functions look for is ever the
// second byte of a Big5 or GB2312 character, the "]]>" of a CDATA section apart.
#pragma once

#include <string>
#include <string_view>

namespace vela {

inline constexpr std::string_view kXmlBlanks = " \t\r\n";
inline constexpr std::string_view kCdataOpening = "<![CDATA[";
inline constexpr std::string_view kCdataClosing = "]]>";

enum class Markup { kText, kTag, kComment, kInstruction, kCdata, kDoctype, kUnclosed };

struct XmlPiece {
    Markup kind;
    std::string_view text;
};

/// The piece with which `text` begins. One that is not closed takes all the rest.
XmlPiece firstPiece(std::string_view text);

bool startsWithDeclaration(std::string_view text);

std::string_view withoutByteOrderMark(std::string_view text);

/// The text from its XML declaration on. When none comes before the first element, all but a byte-order mark.
std::string_view fromDeclaration(std::string_view text);

struct Prolog {
    std::string_view text;     ///< All that comes before the first element.
    std::string_view doctype;  ///< Within it, with the line ends that follow; empty when there is none.
};

Prolog prologOf(std::string_view text);

/// The text with each line end, be it CR, LF or both, as CR LF. To a parser it is the same text. An XML
/// declaration at its start stays as it is, for its code page is read from so many characters only.
std::string withCrLf(std::string_view text);

/// The text without the runs of white space that fill the gap between a '>' and the next '<'.
std::string dsigStripInterTagWhitespace(std::string_view text);

}  // namespace vela
