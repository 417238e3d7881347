// Canonical XML 1.0 of a view of a document.
#pragma once

#include "xmldsig/documents/serializer.h"

namespace vela {

/// A verifier also tries a text without the white space between its tags.
enum class Whitespace { kStripped, kKept };

struct Selection {
    xmlNode* target = nullptr;         ///< An element with all that it holds; NULL for the whole document.
    const xmlNode* leftOut = nullptr;  ///< An element inside it that does not count.
    Signatures signatures = Signatures::kKept;
    Whitespace whitespace = Whitespace::kKept;
};

/// The canonical form, in UTF-8, by kDsigC14n or kDsigC14nWithComments (else kNotSupported). It takes time
/// for the target only, for which it cuts the target from its next sibling during the call: no other thread
/// may read the tree meanwhile. kXmlError when the document has no canonical form, or a namespace name in the
/// selection holds an "&".
int canonicalize(const DsigDomDocument& document, int method, const Selection& selection, std::string& out);

/// The same, with the element that has this Id as the target; kNotFound unless there is exactly one.
int dsigC14nElementById(DsigDomDocument& document, int method, std::string_view id, Selection selection,
                        std::string& out);

}  // namespace vela
