#include "support/text.h"

#include <algorithm>

namespace vela {

std::string_view trimStart(std::string_view text, std::string_view dropped) {
    return text.substr(std::min(text.find_first_not_of(dropped), text.size()));
}

std::string_view trimEnd(std::string_view text, std::string_view dropped) {
    const auto last = text.find_last_not_of(dropped);
    return text.substr(0, last == text.npos ? 0 : last + 1);
}

std::string_view trim(std::string_view text, std::string_view dropped) {
    return trimEnd(trimStart(text, dropped), dropped);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (auto end = text.find(separator); end != text.npos; end = text.find(separator)) {
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    pieces.push_back(text);
    return pieces;
}

}  // namespace vela
