/*
 * Walks a libxml2 tree through its own links, without recursion, and reads attributes and text
 * from it. contentOf steps with nextNode, which leaves the climb back up to nextNodeOutside.
 */
#include "xmldsig/documents/tree.h"

namespace vela {

xmlNode* nextNode(const xmlNode* node, const xmlNode* top) {
    // Only elements are entered: the child of an entity reference is the entity's declaration,
    // from which the climb by parent would never meet top.
    return isElement(node) && node->children ? node->children : nextNodeOutside(node, top);
}

xmlNode* nextNodeOutside(const xmlNode* node, const xmlNode* top) {
    // Testing for top before looking at next keeps the walk from leaving through top's own
    // siblings.
    for (; node != top; node = node->parent) {
        if (node->next) return node->next;
    }
    return nullptr;
}

bool isWithin(const xmlNode* inner, const xmlNode* outer) {
    while (inner && inner != outer) inner = inner->parent;
    return inner != nullptr;
}

std::string_view valueOf(const xmlAttr* attribute) {
    // With entities expanded, a value is a single node.
    return attribute->children ? textOf(attribute->children->content) : std::string_view{};
}

std::optional<std::string_view> attributeOf(const xmlNode* element, std::string_view name) {
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (!attribute->ns && textOf(attribute->name) == name) return valueOf(attribute);
    }
    return std::nullopt;
}

std::string contentOf(const xmlNode* element) {
    std::string text;
    for (const xmlNode* node = element; node; node = nextNode(node, element)) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            text += textOf(node->content);
    }
    return text;
}

OptionalText dsigGetIdAttribute(const xmlNode* element) {
    for (const char* name : {"id", "Id", "ID"}) {
        // An empty id beside a filled Id still gives no ID.
        if (const auto value = attributeOf(element, name))
            return value->empty() ? std::nullopt : OptionalText{value};
    }
    return std::nullopt;
}

}  // namespace vela
