/*
 * Keeps an ordered list of folders, which grows one by one through add or is exchanged whole by
 * replace.
 */
#include "control/methods/reference_dirs.h"

#include <algorithm>
#include <utility>

#include "support/text.h"

namespace vela {
namespace {

constexpr std::size_t kLongestAdded = 259;
constexpr std::size_t kLongestListed = 1023;

}  // namespace

void ReferenceDirList::add(std::string_view folder) {
    // Cut before the search, so that two long paths alike in their first 259 bytes count as one.
    folder = folder.substr(0, kLongestAdded);
    if (!folder.empty() && std::ranges::find(folders_, folder) == folders_.end())
        folders_.emplace_back(folder);
}

void ReferenceDirList::replace(std::string_view list) {
    const std::vector<std::string_view> pieces = split(list, ',');
    std::vector<std::string> folders;
    for (const std::string_view piece : pieces) {
        if (!piece.empty()) folders.emplace_back(piece.substr(0, kLongestListed));
    }
    // Pads with one empty string for each piece skipped: "a,,b" becomes "a", "b", "".
    folders.resize(pieces.size());
    folders_ = std::move(folders);
}

}  // namespace vela
