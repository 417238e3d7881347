/*
 * Walks a tree in document order to pick out elements, either to canonicalise one, to count them
 * in a text parsed for the purpose, or to list a subtree's nodes. Each walk includes its starting
 * element and stays within it.
 */
#include "xmldsig/documents/by_name.h"

#include "support/result.h"
#include "xmldsig/documents/canonical.h"

namespace vela {
namespace {

// The prefix plays no part: a:Item and b:Item both match when their prefixes are bound to the same
// namespace.
bool dsigC14nNodeMatchesName(const xmlNode* node, std::string_view name, std::string_view space) {
    return isElement(node) && textOf(node->name) == name && namespaceOf(node) == space;
}

int dsigC14nCountMatches(const xmlNode* root, std::string_view name, std::string_view space) {
    int count = 0;
    for (const xmlNode* node = root; node; node = nextNode(node, root)) {
        if (dsigC14nNodeMatchesName(node, name, space)) ++count;
    }
    return count;
}

xmlNode* dsigC14nFindNthMatch(xmlNode* root, std::string_view name, std::string_view space, int position) {
    for (xmlNode* node = root; node; node = nextNode(node, root)) {
        // The position drops only on a match, since && stops earlier for other nodes. From 2, the
        // first match tests 2, the second 1, and the third 0, which is returned. A negative
        // position gives the first match, as 0 does.
        if (dsigC14nNodeMatchesName(node, name, space) && position-- <= 0) return node;
    }
    return nullptr;
}

}  // namespace

int dsigC14nElementByName(const DsigDomDocument& document, int method, int position, std::string_view space,
                          std::string_view name, std::string& out) {
    // Position and namespace are ignored here.
    if (name.empty()) return canonicalize(document, method, {}, out);
    xmlNode* target = dsigC14nFindNthMatch(document.root(), name, space, position);
    return target ? canonicalize(document, method, {.target = target}, out) : kNotFound;
}

int dsigC14nCountElements(std::u16string_view text, std::string_view space, std::string_view name) {
    ParsedXml xml;
    if (name.empty() || dsigLoadXmlW(text, xml) != kOk) return -1;
    return dsigC14nCountMatches(xmlDocGetRootElement(xml.tree.get()), name, space);
}

// The pointers belong to the tree and are valid only while its nodes are. Namespace declarations
// are not listed.
std::vector<const xmlNode*> dsigC14nCollectSubtree(const xmlNode* element, bool withComments) {
    std::vector<const xmlNode*> nodes;
    for (const xmlNode* node = element; node; node = nextNode(node, element)) {
        if (withComments || node->type != XML_COMMENT_NODE) nodes.push_back(node);
        if (!isElement(node)) continue;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            // libxml2 lays out xmlAttr with the same leading fields as xmlNode, up to doc. Whoever
            // reads the list must check the type before using any later field.
            nodes.push_back(reinterpret_cast<const xmlNode*>(attribute));
        }
    }
    return nodes;
}

}  // namespace vela
