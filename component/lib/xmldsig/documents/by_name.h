// Selecting elements by local name and namespace. An empty namespace is none.
#pragma once

#include "xmldsig/documents/document.h"

namespace vela {

/// The canonical form of the matching element at this position, counted from 0; kNotFound when there is none.
/// An empty name stands for the whole document.
int dsigC14nElementByName(const DsigDomDocument& document, int method, int position, std::string_view space,
                          std::string_view name, std::string& out);

/// The count of matching elements in a text; -1 for an empty name or a text that does not parse.
int dsigC14nCountElements(std::u16string_view text, std::string_view space, std::string_view name);

/// The element with its attributes and descendants, in document order.
std::vector<const xmlNode*> dsigC14nCollectSubtree(const xmlNode* element, bool withComments);

}  // namespace vela
