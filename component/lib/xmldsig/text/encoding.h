// Between UTF-8, in which the engine holds all text, and the code pages. libxml2 is built to know none of
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vela {

/// The text as UTF-8; nothing when its bytes are not valid in the code page. For Big5 and GB2312 that is the
/// encoding as every reader knows it: the additions of Windows, GBK and the private area, are not valid.
std::optional<std::string> toUtf8(unsigned codePage, std::string_view text);

/// UTF-8 text in the ANSI code page, with '?' for what that lacks.
std::string toAnsi(std::string_view text);

/// XML, in valid UTF-8, as bytes in the code page that every parser reads as the same characters: what the
/// encoding lacks, or its decoders disagree on, becomes a character reference. kUnwritableCharacter when it
/// lacks a character of a name, a comment, a processing instruction or the DOCTYPE.
int encodeXml(unsigned codePage, std::string xml, std::string& out);

}  // namespace vela
