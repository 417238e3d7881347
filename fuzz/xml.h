// What the two fuzzers of XML share.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vela::fuzz {

/// Documents that between them have every kind of markup, in each code page. The root ends in `tail`.
std::vector<std::string> documentsAround(const std::string& tail);

/// The canonical form of all that is outside the Signatures, comments too; nothing when the text has none.
std::optional<std::string> contentOf(std::string_view text);

/// Nothing for a text that is refused.
std::optional<std::string> withoutDoctype(std::string_view text);
std::string withDoctypeOf(std::string_view original, const std::string& text);

}  // namespace vela::fuzz
