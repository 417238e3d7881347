// Finding a Signature, and reading it into a context.
#pragma once

#include "xmldsig/readers/readers.h"

namespace vela {

/// Reads the site's Signature. In a template, the References and Objects that the context has already are
/// written after the template's own, and its KeyInfo in the place of the template's.
/// Also kUnknownCanonicalization and kUnknownSignatureMethod; kXmlError for a Signature that does not hold
/// what XML-Signature's grammar allows, and for a template in a document that holds another such.
int dsigParseSignature(const DsigSite& site, ReadMode mode, DsigSignatureContext& context);

/// Parses the Signature that has, or holds an element that has, this Id; else kNotFound.
int dsigFindSignatureById(const DocumentPtr& document, std::string_view id, DsigSignatureContext& context);

/// Reads, as a template, the Signature that has the context's Id; else kNotFound, also when only an element
/// inside a Signature has it. The Signature may lie inside another.
int dsigLocateSignature(const DocumentPtr& document, DsigSignatureContext& context);

/// Reads the template as dsigLocateSignature does with a KeyInfo in the context, and refuses what it would
/// refuse, but leaves the template's KeyInfo unread and the document as it is: a check before the KeyInfo is
/// known.
int dsigReadTemplate(const DocumentPtr& document, DsigSignatureContext& context);

}  // namespace vela
