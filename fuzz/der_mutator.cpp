// Changes one element of some DER, and mends the lengths of those around it.
#include <openssl/asn1.h>

#include <optional>

#include "fuzz/harness.h"
#include "fuzz/mutator.h"
#include "toolkit/der_builders.h"

namespace vela::fuzz {
namespace {

// Bounds the recursion in collect, since input can nest sequences far deeper than real data does.
constexpr int kDeepest = 40;
constexpr int kNoParent = -1;
constexpr int kUnreadable = 0x81;  ///< From ASN1_get_object: an error, or the indefinite form.

// What a retagged element may become. Each is a complete tag in a single byte, as none has all
// five low bits set.
constexpr std::uint8_t kIdentifiers[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0C, 0x13, 0x14,
                                         0x16, 0x17, 0x18, 0x1C, 0x1E, 0x30, 0x31, 0x80, 0x81, 0x82,
                                         0x86, 0x87, 0x88, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

// The views point into the DER that was parsed, which must outlive them and stay unchanged.
// `parent` is an index into the same list, or kNoParent at the top.
struct Element {
    std::string_view whole;
    std::string_view content;
    int parent;

    int identifier() const { return bytesOf(whole).front(); }
};

/// Lists the elements at every depth. Any content that begins with one counts, as an extension's value does.
void collect(std::string_view der, int parent, int depth, std::vector<Element>& out) {
    while (!der.empty() && depth < kDeepest) {
        const std::uint8_t* cursor = bytesOf(der).data();
        long length = 0;
        int tag = 0;
        int tagClass = 0;
        // Ends this level but keeps what was found before. OpenSSL also reports an error when the
        // length exceeds the bytes left, so the substrings below stay in range.
        if (ASN1_get_object(&cursor, &length, &tag, &tagClass, lengthOf(der)) & kUnreadable) return;
        const std::size_t header = cursor - bytesOf(der).data();
        // A copy, as the recursion below adds to `out` and may move its contents. For 30 03 02 01
        // 05, `whole` is all five bytes and `content` the last three.
        const Element element{der.substr(0, header + length), der.substr(header, length), parent};
        out.push_back(element);
        const bool wraps = element.identifier() == V_ASN1_OCTET_STRING && element.content.starts_with('\x30');
        if (wraps || element.identifier() & V_ASN1_CONSTRUCTED)
            collect(element.content, lengthOf(out) - 1, depth + 1, out);
        der.remove_prefix(element.whole.size());
    }
}

std::vector<Element> elementsOf(std::string_view der) {
    std::vector<Element> elements;
    collect(der, kNoParent, 0, elements);
    return elements;
}

/// An element of the seeds; with an identifier, one that has it if that is soon found.
std::string donated(Random& random, std::optional<int> identifier = {}) {
    constexpr int kTries = 50;
    // Built on first use and kept, with views into the seeds; these must be complete by then and
    // not change afterwards.
    static const std::vector<Element> donors = [] {
        std::vector<Element> all;
        for (const std::string& seed : seeds()) collect(seed, kNoParent, 0, all);
        return all;
    }();
    const Element* donor = &anyOf(donors, random);
    // Gives up after kTries draws and keeps the last donor, whatever its identifier, so a rare
    // identifier cannot stall the run.
    for (int i = 0; identifier && donor->identifier() != identifier && i < kTries; ++i)
        donor = &anyOf(donors, random);
    return std::string{donor->whole};
}

std::string changed(const Element& element, Random& random) {
    enum Change { kDrop, kRepeat, kEmpty, kRetag, kAddSibling, kReplace, kChangeContent, kChangeCount };
    const std::string whole{element.whole};
    switch (random() % kChangeCount) {
        case kDrop: return {};
        case kRepeat: return whole + whole;
        case kEmpty: return test::element(element.identifier());
        case kRetag: return test::element(anyOf(kIdentifiers, random), std::string{element.content});
        case kAddSibling: return whole + donated(random);
        case kReplace: return donated(random, element.identifier());
        default: return test::element(element.identifier(), mutateBytes(element.content));
    }
}

std::string spliced(std::string_view text, std::string_view part, const std::string& replacement) {
    // Finds the place by pointer difference, so `part` must be a view into `text` itself; an equal
    // string elsewhere would not do.
    return std::string{text}.replace(part.data() - text.data(), part.size(), replacement);
}

}  // namespace

std::string mutate(std::string_view input, Random& random) {
    const std::vector<Element> elements = elementsOf(input);
    // Input with no readable element still gets mutated, as plain bytes.
    if (elements.empty()) return mutateBytes(input);
    const Element* element = &anyOf(elements, random);
    std::string der = changed(*element, random);
    // Works outwards, rebuilding each parent around the changed child so that its length is right
    // again. If the integer in 30 03 02 01 05 is repeated, the parent becomes 30 06 with six bytes
    // of content.
    while (element->parent != kNoParent) {
        const Element& parent = elements[element->parent];
        der = test::element(parent.identifier(), spliced(parent.content, element->whole, der));
        element = &parent;
    }
    return spliced(input, element->whole, der);
}

}  // namespace vela::fuzz
