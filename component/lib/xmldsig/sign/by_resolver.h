#pragma once

#include "xmldsig/model/elements.h"

namespace vela {

/// The older scheme: it digests only the first Reference of SignedInfo (else kNotFound), through the first
/// data source and without canonicalising a fragment, and signs that digest rather than SignedInfo.
int dsigSignTemplateByResolver(DsigSignatureContext& context, const DocumentPtr& document);

}  // namespace vela
