// Drops, changes or adds one node, attribute or value of some XML. What it adds comes from the seeds.
#include <algorithm>
#include <array>

#include "fuzz/harness.h"
#include "fuzz/mutator.h"

namespace vela::fuzz {
namespace {

enum Kind { kNode, kDeclaration, kAttribute, kValue, kKindCount };

/// Views of a text, by their kind.
using Parts = std::array<std::vector<std::string_view>, kKindCount>;

/// The text up to the end of the first `closing`, or all of it.
std::string_view through(std::string_view text, std::string_view closing, std::size_t from = 0) {
    const auto at = text.find(closing, from);
    return at == text.npos ? text : text.substr(0, at + closing.size());
}

void collectAttributes(std::string_view tag, Parts& out) {
    // The empty one is a place for the first.
    out[kAttribute].push_back(tag.substr(std::min(tag.find_first_of(" />"), tag.size()), 0));
    for (auto at = tag.find("=\""); at != tag.npos; at = tag.find("=\"")) {
        const std::string_view attribute = through(tag, "\"", at + 2);
        out[kAttribute].push_back(attribute.substr(std::min(attribute.find(' '), at)));
        out[kValue].push_back(attribute.substr(at + 2, attribute.size() - at - 3));
        tag.remove_prefix(attribute.size());
    }
}

std::string_view nextToken(std::string_view xml) {
    if (!xml.starts_with('<')) return xml.substr(0, xml.find('<'));
    if (xml.starts_with("<!--")) return through(xml, "-->");
    if (xml.starts_with("<![")) return through(xml, "]]>");
    if (xml.starts_with("<!D")) return xml.substr(0, xml.find('<', 1));
    return through(xml, ">");
}

/// A rough reading, which is right for the seeds.
void collect(std::string_view xml, Parts& out) {
    std::vector<const char*> opened;
    while (!xml.empty()) {
        const std::string_view token = nextToken(xml);
        xml.remove_prefix(token.size());
        if (token.starts_with("</")) {
            if (opened.empty()) continue;
            out[kNode].emplace_back(opened.back(), xml.data());
            opened.pop_back();
        } else if (token.starts_with("<!E") || token.starts_with("<!A")) {
            out[kDeclaration].push_back(token);
        } else if (token.starts_with('<') && !token.starts_with("<!") && !token.starts_with("<?")) {
            collectAttributes(token, out);
            if (!token.ends_with("/>")) opened.push_back(token.data());
            out[kNode].push_back(token.ends_with("/>") ? token : xml.substr(0, 0));
        } else if (!opened.empty()) {
            out[kNode].push_back(token);
        }
    }
}

std::string donated(Kind kind, Random& random) {
    static const Parts donors = [] {
        Parts all;
        for (const std::string& seed : seeds()) collect(seed, all);
        // Or what the seeds repeat would crowd out the rest.
        for (auto& parts : all) {
            std::ranges::sort(parts);
            parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
        }
        return all;
    }();
    return std::string{anyOf(donors[kind], random)};
}

std::string changed(std::string_view part, Kind kind, Random& random) {
    enum Change { kDrop, kReplace, kChangeBytes, kAddBefore, kAddAfter, kChangeCount };
    switch (random() % kChangeCount) {
        case kDrop: return {};
        case kReplace: return donated(kind, random);
        case kChangeBytes: return mutateBytes(part);
        case kAddBefore: return donated(kind, random).append(part);
        default: return std::string{part} + donated(kind, random);
    }
}

}  // namespace

std::string mutate(std::string_view input, Random& random) {
    Parts parts;
    collect(input, parts);
    const auto kind = static_cast<Kind>(random() % kKindCount);
    if (parts[kind].empty()) return mutateBytes(input);
    const std::string_view part = anyOf(parts[kind], random);
    return std::string{input}.replace(part.data() - input.data(), part.size(), changed(part, kind, random));
}

}  // namespace vela::fuzz
