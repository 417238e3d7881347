// Reading a tree. All texts are UTF-8.
#pragma once

#include <optional>

#include "xmldsig/documents/libxml.h"

namespace vela {

/// A text that may be absent, which differs from empty.
using OptionalText = std::optional<std::string>;

inline bool isElement(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE;
}

inline const xmlChar* prefixOf(const xmlNode* element) {
    return element->ns ? element->ns->prefix : nullptr;
}

/// Empty for an element in no namespace.
inline std::string_view namespaceOf(const xmlNode* element) {
    return element->ns ? textOf(element->ns->href) : std::string_view{};
}

/// The next node in document order within the element `top`; NULL after the last.
xmlNode* nextNode(const xmlNode* node, const xmlNode* top);
/// The same, passing over the node's descendants.
xmlNode* nextNodeOutside(const xmlNode* node, const xmlNode* top);

/// Whether `inner` is `outer` or lies inside it.
bool isWithin(const xmlNode* inner, const xmlNode* outer);

std::string_view valueOf(const xmlAttr* attribute);

/// The value of the attribute that has this name and no prefix.
std::optional<std::string_view> attributeOf(const xmlNode* element, std::string_view name);

/// The text of all the element's descendants.
std::string contentOf(const xmlNode* element);

/// The first that is present of "id", "Id" and "ID", unless that is empty.
OptionalText dsigGetIdAttribute(const xmlNode* element);

}  // namespace vela
