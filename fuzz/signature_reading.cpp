/*
 * Reads XML signatures with plain walks over the libxml2 tree, which gives a fuzzer a second
 * opinion to hold against the product's. `isDsig` and `childrenOf` carry the rest.
 * `holdsLookAlike` and `withoutSignatures` judge a Signature by the whole grammar, while
 * `findSigned` and `hasEmptyUri` go by its name and namespace alone. Nothing is kept between
 * calls, and the nodes and views that are returned point into what the caller passed in.
 */
#include "fuzz/signature_reading.h"

#include <iconv.h>
#include <libxml/c14n.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fuzz/harness.h"
#include "support/owned.h"
#include "xmldsig/model/identifiers.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/xml_text.h"

namespace vela::fuzz {

bool isDsig(const xmlNode* node, std::string_view name) {
    return isElement(node) && textOf(node->name) == name && namespaceOf(node) == kDsigNamespace;
}

// Looks at direct children, not at deeper descendants, and keeps document order.
std::vector<const xmlNode*> childrenOf(const xmlNode* parent, std::string_view name) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = parent->children; child; child = child->next) {
        if (isDsig(child, name)) found.push_back(child);
    }
    return found;
}

namespace {

// The node itself counts too, so a caller who asks what surrounds a signature has to start from
// its parent.
bool isWithinSignature(const xmlNode* node) {
    for (; node; node = node->parent) {
        if (isDsig(node, "Signature")) return true;
    }
    return false;
}

/// A part of XML-Signature's content models, and how often it may stand there.
struct Part {
    std::string_view name;
    int fewest;
    int most;
};

// Stands for "no limit": about a million.
constexpr int kMany = 1 << 20;
constexpr Part kSignatureParts[] = {
    {"SignedInfo", 1, 1}, {"SignatureValue", 1, 1}, {"KeyInfo", 0, 1}, {"Object", 0, kMany}};
constexpr Part kSignedInfoParts[] = {
    {"CanonicalizationMethod", 1, 1}, {"SignatureMethod", 1, 1}, {"Reference", 1, kMany}};
constexpr Part kReferenceParts[] = {{"Transforms", 0, 1}, {"DigestMethod", 1, 1}, {"DigestValue", 1, 1}};
constexpr Part kTransformsParts[] = {{"Transform", 1, kMany}};

/// Whether the element's child elements are these, in this order. Text between them is let be.
bool holdsParts(const xmlNode* element, std::span<const Part> parts) {
    auto part = parts.begin();
    int count = 0;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child)) continue;
        // One element of another namespace spoils the match, wherever it stands.
        if (namespaceOf(child) != kDsigNamespace) return false;
        // Moves on to the part that this child names. Each part left behind must have occurred
        // often enough, and the count starts again for the next. In a Reference that begins with
        // DigestMethod, Transforms is passed over, as its fewest is 0; one that begins with
        // DigestValue fails, as DigestMethod was seen 0 times and needs 1.
        for (; part != parts.end() && textOf(child->name) != part->name; ++part, count = 0) {
            if (count < part->fewest) return false;
        }
        // The end is reached by an unknown name, or by a known one out of order: a second
        // DigestMethod after DigestValue runs past the last part.
        if (part == parts.end() || ++count > part->most) return false;
    }
    // The parts that no child reached. A Signature with just a SignedInfo fails here, since
    // SignatureValue was seen 0 times.
    for (; part != parts.end(); ++part, count = 0) {
        if (count < part->fewest) return false;
    }
    return true;
}

/// A Signature as XML-Signature's grammar has it, down to its Transforms.
bool isRealSignature(const xmlNode* signature) {
    if (!holdsParts(signature, kSignatureParts)) return false;
    // There is an element to take, because the check above demands exactly one SignedInfo.
    const xmlNode* signedInfo = childrenOf(signature, "SignedInfo").front();
    if (!holdsParts(signedInfo, kSignedInfoParts)) return false;
    for (const xmlNode* reference : childrenOf(signedInfo, "Reference")) {
        if (!holdsParts(reference, kReferenceParts)) return false;
        for (const xmlNode* transforms : childrenOf(reference, "Transforms")) {
            if (!holdsParts(transforms, kTransformsParts)) return false;
        }
    }
    return true;
}

// Goes on upwards past a Signature that breaks the grammar, as a real one may still surround it.
bool isWithinRealSignature(const xmlNode* node) {
    for (; node; node = node->parent) {
        if (isDsig(node, "Signature") && isRealSignature(node)) return true;
    }
    return false;
}

}  // namespace

// A real signature is stepped over as a whole, so a malformed Signature inside its Object is not
// reported.
bool holdsLookAlike(const xmlNode* root) {
    for (const xmlNode* node = root; node;) {
        if (!isDsig(node, "Signature")) {
            node = nextNode(node, root);
        } else if (isRealSignature(node)) {
            node = nextNodeOutside(node, root);
        } else {
            return true;
        }
    }
    return false;
}

int holdersOf(const xmlNode* root, std::string_view id) {
    int count = 0;
    for (const xmlNode* node = root; node; node = nextNode(node, root)) {
        if (!isElement(node)) continue;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            const std::string_view name = textOf(attribute->name);
            // In any namespace, xml:id among them, as other verifiers read them.
            const bool byName = name == "Id" || name == "ID" || name == "id";
            // The second test catches attributes under other names that libxml2 has typed as IDs,
            // for example through a DTD.
            if ((byName || attribute->atype == XML_ATTRIBUTE_ID) && valueOf(attribute) == id) {
                ++count;
                // An element counts once, even if it has the same value in both `Id` and `ID`.
                break;
            }
        }
    }
    return count;
}

// "#a" and "#xpointer(id('a'))" both give "a". A URI that does not start with "#" gives nothing,
// and so does any other xpointer, such as "#xpointer(/)". The result is a view into `uri`.
std::optional<std::string_view> fragmentOf(std::string_view uri) {
    if (!uri.starts_with('#')) return std::nullopt;
    uri.remove_prefix(1);
    for (std::string_view form : {"xpointer(id('", "xpointer(id(\""}) {
        if (!uri.starts_with(form)) continue;
        const std::string_view closing = form.back() == '\'' ? "'))" : "\"))";
        if (!uri.ends_with(closing)) return std::nullopt;
        return uri.substr(form.size(), uri.size() - form.size() - closing.size());
    }
    if (uri.starts_with("xpointer(")) return std::nullopt;
    return uri;
}

Signed findSigned(const xmlNode* root, std::string_view id) {
    Signed found;
    int holders = 0;
    // The whole tree is searched for "Id" before "id", so a Signature with "Id" wins even over an
    // earlier one with "id". Elements other than signatures count as holders too, since they make
    // the reference ambiguous just as well.
    for (const char* name : {"Id", "id"}) {
        for (const xmlNode* node = root; node; node = nextNode(node, root)) {
            if (!isElement(node) || attributeOf(node, name) != id) continue;
            ++holders;
            if (!found.signature && isDsig(node, "Signature")) found.signature = node;
        }
    }
    if (!found.signature) return found;
    found.isAmbiguous = holders > 1;
    found.isNested = isWithinSignature(found.signature->parent);

    const auto signedInfo = childrenOf(found.signature, "SignedInfo");
    // Counts the references of the first SignedInfo, and then those of each Manifest directly
    // inside an Object.
    if (!signedInfo.empty()) found.references = childrenOf(signedInfo.front(), "Reference").size();
    for (const xmlNode* object : childrenOf(found.signature, "Object")) {
        for (const xmlNode* manifest : childrenOf(object, "Manifest"))
            found.references += childrenOf(manifest, "Reference").size();
    }
    return found;
}

std::string withoutSignatures(xmlDoc& tree) {
    const auto visible = [](void*, xmlNode* node, xmlNode* parent) {
        // libxml2 passes a namespace node as an xmlNs in disguise, which has no parent field to
        // follow, so the element that it hands over beside it is asked instead. A look-alike stays
        // in the output.
        return isWithinRealSignature(node->type == XML_NAMESPACE_DECL ? parent : node) ? 0 : 1;
    };
    const Owned<xmlOutputBuffer, xmlOutputBufferClose> buffer{xmlAllocOutputBuffer(nullptr)};
    // Inclusive canonical XML 1.0, with comments left out.
    check(xmlC14NExecute(&tree, visible, nullptr, XML_C14N_1_0, nullptr, 0, buffer.get()) >= 0);
    // The content belongs to the buffer, so it is copied before the buffer closes.
    return std::string{textOf(xmlOutputBufferGetContent(buffer.get()))};
}

// Manifests are not searched, although `findSigned` counts their references.
bool hasEmptyUri(const Signed& found) {
    for (const xmlNode* signedInfo : childrenOf(found.signature, "SignedInfo")) {
        for (const xmlNode* reference : childrenOf(signedInfo, "Reference")) {
            if (attributeOf(reference, "URI") == "") return true;
        }
    }
    return false;
}

namespace {

/// The encoding that the declaration names, as XML reads it: in either quotes, with blanks around the "=".
std::optional<std::string> declaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml")) return std::nullopt;
    // Without a "?>" the whole text is taken as the declaration.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    auto at = declaration.find("encoding");
    if (at == declaration.npos) return std::nullopt;
    at = declaration.find_first_not_of(" \t\r\n", at + std::strlen("encoding"));
    if (at == declaration.npos || declaration[at] != '=') return std::nullopt;
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == declaration.npos || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
    // The value ends at the same kind of quote that opened it, so encoding = 'Big5' gives Big5.
    const auto end = declaration.find(declaration[at], at + 1);
    if (end == declaration.npos) return std::nullopt;
    return std::string{declaration.substr(at + 1, end - at - 1)};
}

/// The text as UTF-8, by the C library's converter for the named encoding; nothing when it does not know the
/// name or the bytes are not valid in it.
std::optional<std::string> readByName(const std::string& name, std::string_view text) {
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four bytes, the longest UTF-8 form, for each byte of input, and a little more for the flush.
    // Should that not suffice, iconv fails and the result is nothing.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* written = out.data();
    std::size_t outLeft = out.size();
    // The second call has no input: it flushes what a stateful encoding still holds back, without
    // which the last character could be missing.
    const bool converted =
        iconv(converter, &in, &inLeft, &written, &outLeft) != static_cast<std::size_t>(-1) &&
        iconv(converter, nullptr, nullptr, &written, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

bool readsAsDeclared(std::string_view text) {
    const auto name = declaredEncoding(text);
    // Without a declared name there is nothing to compare, and that counts as agreement.
    if (!name) return true;
    std::string lower = *name;
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char may have.
    std::ranges::transform(lower, lower.begin(), [](unsigned char each) { return std::tolower(each); });
    if (lower == "utf-8") return true;
    const auto theirs = readByName(*name, text);
    // A name that iconv does not know, or bytes that are invalid in it, give false, as does any
    // difference from the product's own conversion.
    return theirs && theirs == toUtf8(declaredCodePage(text), text);
}

}  // namespace vela::fuzz
