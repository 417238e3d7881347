// The signing operations. Each finds the Signature with the context's Id in the document, and all but
// dsigGetCanonicalSignedInfo leave the resulting text in the context.
#pragma once

#include "xmldsig/model/elements.h"

namespace vela {

int dsigSignTemplate(DsigSignatureContext& context, const DocumentPtr& document);

int dsigCalcTemplateDigest(DsigSignatureContext& context, const DocumentPtr& document);
int dsigSignDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document);

int dsigGetCanonicalSignedInfo(DsigSignatureContext& context, const DocumentPtr& document, std::string& out);
int dsigSetSignatureValue(DsigSignatureContext& context, const DocumentPtr& document, std::string_view text);

/// What dsigSignTemplate and dsigSignDigestedTemplate, given a KeyInfo that has no Ids, would refuse before
/// they ask the callbacks to sign, as far as it is known before then. The first makes no digest and reads no
/// data; the second checks each digest that it would keep. Neither changes the document.
int dsigCheckTemplate(DsigSignatureContext& context, const DocumentPtr& document);
int dsigCheckDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document);

/// Builds the Signature from the context instead of finding it.
int dsigCreateAndSign(DsigSignatureContext& context);

/// The document without its Signatures.
int dsigGetDocumentXml(const DsigDomDocument& document, std::string& out);

// Their steps, on a context that has its site.

/// The Manifests of all its Objects. They come first, for SignedInfo may cover them. A digest is kept only as
/// the document asks, and never over the KeyInfo when the operation writes that.
int digestManifests(const DsigSignatureContext& context, bool writesKeyInfo);

/// The bytes that the SignatureValue is made over.
int canonicalSignedInfo(const DsigSignatureContext& context, std::string& out);

/// Has the data signed, and writes the SignatureValue and then the output.
int signAndFinish(DsigSignatureContext& context, std::string_view data);

/// Makes the document, as it stands, the context's output.
int writeOutput(DsigSignatureContext& context);

}  // namespace vela
