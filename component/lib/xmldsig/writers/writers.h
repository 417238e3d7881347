// From handles to elements. A code that stands for nothing is kNotSupported; element.h has the other
// failures.
#pragma once

#include "xmldsig/model/elements.h"

namespace vela {

/// Starts a Signature, with SignedInfo's two methods and an empty SignatureValue: as the last child of the
/// root of `documentText`, or without one as a document of its own. Also kUnknownSignatureMethod, and the
/// loader's failures.
int dsigBuildSignature(const OptionalText& id, std::optional<std::string_view> documentText,
                       int canonicalization, int signatureMethod, DsigSite& out);

/// Appends the References, with empty DigestValues, and has each remember its place.
int dsigBuildReferences(const HandleList<DsigReference>& references, xmlNode* parent, const DsigSite& site);

/// Appends a Transforms element, unless the list is empty.
int dsigBuildTransforms(const HandleList<DsigTransform>& transforms, xmlNode* parent, const DsigSite& site);

/// Empties the Signature's KeyInfo elements and fills the first, or a new one after the SignatureValue.
int dsigBuildKeyInfo(const DsigKeyInfo& keyInfo, const DsigSite& site);

/// Appends the Objects to the Signature.
int dsigBuildObjects(const HandleList<DsigObject>& objects, const DsigSite& site);

}  // namespace vela
