// From a tree to text that any parser reads back as the same tree, with CR LF line ends.
#pragma once

#include "xmldsig/documents/document.h"

namespace vela {

enum class Signatures { kKept, kLeftOut };

/// The document in its own code page, behind the prolog that it came with. Entities are written expanded and
/// attribute defaults spelt out, for readers that ignore a DTD. It fails as encodeXml does.
int dsigSerializeDocument(const DsigDomDocument& document, Signatures signatures, std::string& out);

/// One node, with declarations of the namespaces that it uses.
int serializeNode(xmlNode* node, unsigned codePage, std::string& out);

}  // namespace vela
