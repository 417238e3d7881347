#pragma once

#include "xmldsig/documents/document.h"

namespace vela {

/// The Signature that is being worked on. Its parts are the elements in its namespace, whatever their prefix.
struct DsigSite {
    DocumentPtr document;
    xmlNode* signature = nullptr;

    /// The children of `parent` that are parts of this name.
    std::vector<xmlNode*> parts(const xmlNode* parent, std::string_view name) const;
    /// The first of them, or NULL.
    xmlNode* part(const xmlNode* parent, std::string_view name) const;

    xmlNode* signedInfo() const { return part(signature, "SignedInfo"); }
    xmlNode* signatureValue() const { return part(signature, "SignatureValue"); }
};

/// Where a Reference stands in a document.
struct DsigDomNode {
    DsigSite site;
    xmlNode* digestValue = nullptr;
};

}  // namespace vela
