// ASCII rules for text. None depends on the locale, which belongs to the host process.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace vela {

/// Space, tab, line feed, vertical tab, form feed and carriage return.
inline constexpr std::string_view kBlanks = " \t\n\v\f\r";

std::string_view trimStart(std::string_view text, std::string_view dropped = kBlanks);
std::string_view trimEnd(std::string_view text, std::string_view dropped = kBlanks);
std::string_view trim(std::string_view text, std::string_view dropped = kBlanks);

/// The text up to its first NUL, where a C string would end.
inline std::string_view upToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b);

/// The pieces between the separators, empty ones included; an empty text is one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator);

/// Nothing unless the whole text is a decimal number that fits the type.
template <class Number>
std::optional<Number> parseDecimal(std::string_view text) {
    Number number{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc{} && stop == end ? std::optional{number} : std::nullopt;
}

}  // namespace vela
