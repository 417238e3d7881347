// Verification. Nothing of a result is remembered but the treatment of white space that matched, which the
// next comparison, on any thread, tries first.
#pragma once

#include "xmldsig/model/elements.h"
#include "xmldsig/xmldsig.h"

namespace vela {

/// Verifies the Signature at the context's site, with the context's data sources and callbacks. Every
/// Reference is checked, and the last failure is the result; the SignatureValue is checked only when there is
/// none.
int dsigVerify(const DsigSignatureContext& context, DsigVerifyReport& report);

/// Checks a Reference with the context's data sources and callbacks. The document that it may point into is
/// loaded from those sources (else kXmlError), and becomes the context's.
int checkAgainstSources(const DsigReference& reference, DsigSignatureContext& context);

}  // namespace vela
