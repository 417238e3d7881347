// From elements to handles, which are added to `out` in document order. A required element or attribute that
// is missing is kXmlError, an unknown Type or Transform kNotSupported.
#pragma once

#include "xmldsig/model/elements.h"
#include "xmldsig/model/identifiers.h"

namespace vela {

enum class ReadMode {
    kParse,     ///< A finished Signature: each Reference must have a DigestValue, whose text is read.
    kTemplate,  ///< One to be signed.
};

/// The code of the element's Algorithm; `unknown` when the table lacks it. The element may be NULL.
int readAlgorithm(const xmlNode* element, Identifiers table, int unknown, int& out);

/// The text of an element, which may be NULL, in the ANSI code page.
int readText(const xmlNode* element, OptionalText& out);

/// The References of a SignedInfo or a Manifest; also kUnknownDigestMethod.
int dsigReadReferences(const xmlNode* parent, const DsigSite& site, ReadMode mode,
                       HandleList<DsigReference>& out);

/// The Signature's first KeyInfo, if it has one.
int dsigReadKeyInfo(const DsigSite& site, Counted<DsigKeyInfo>& out);

int dsigReadObjects(const DsigSite& site, HandleList<DsigObject>& out);

}  // namespace vela
