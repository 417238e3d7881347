/*
 * Looks up a Signature's parts among the direct children of a given element, comparing local name
 * and namespace name as text.
 */
#include "xmldsig/documents/site.h"

namespace vela {

std::vector<xmlNode*> DsigSite::parts(const xmlNode* parent, std::string_view name) const {
    std::vector<xmlNode*> found;
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (isElement(child) && textOf(child->name) == name && namespaceOf(child) == namespaceOf(signature)) {
            found.push_back(child);
        }
    }
    return found;
}

xmlNode* DsigSite::part(const xmlNode* parent, std::string_view name) const {
    const auto found = parts(parent, name);
    // Further matches are dropped without an error.
    return found.empty() ? nullptr : found.front();
}

}  // namespace vela
