// The digests of References.
//
// The empty URI stands for the document without any of its Signatures, "#..." for one element of it; both are
// digested in canonical form. Any other URI is resolved by the data sources and digested as it is, without
// its Transforms.
#pragma once

#include "xmldsig/documents/canonical.h"
#include "xmldsig/model/elements.h"

namespace vela {

inline bool isSameDocument(const DsigReference& reference) {
    return reference.uri && (reference.uri->empty() || reference.uri->starts_with('#'));
}

/// Whether the URI is of the form "#...".
inline bool namesElement(const DsigReference& reference) {
    return reference.uri && reference.uri->starts_with('#');
}

bool hasTransform(const DsigReference& reference, int algorithm);

/// The element that a URI of the form "#..." names; else NULL.
const xmlNode* targetOf(const DsigReference& reference, DsigDomDocument& document);

/// The digest of the Reference's data, by the context's site, data sources and callbacks.
/// kNotFound or kFileNotFound when there is no such data. kNotSupported for a Transform other than
/// canonicalisation and the enveloped one, and for data that holds the Reference's own DigestValue.
int dsigComputeReferenceDigest(const DsigReference& reference, const DsigSignatureContext& context,
                               Whitespace whitespace, Bytes& out);

/// What dsigComputeReferenceDigest refuses before it reads any data: kNotSupported, kNotFound and kEmptyData,
/// and kNotFound for a URI that no data source would take. Nothing is digested, read or fetched.
int dsigCheckReferenceData(const DsigReference& reference, const DsigSignatureContext& context);

/// The bytes of a DigestValue or a SignatureValue; empty for a text that is not base64 and nothing else,
/// white space aside, which so equals no digest and no signature: a verifier refuses the value that a lenient
/// reading would make something of.
Bytes decodedValue(std::string_view base64);

/// kOk when the digest of the Reference's data, made with white space as `whitespace` says, is the one that
/// `digestValue` holds in base64; kDigestMismatch when it is not, also for a value that is empty or no
/// base64. The failures of dsigComputeReferenceDigest pass on.
int compareDigest(const DsigReference& reference, const DsigSignatureContext& context,
                  std::string_view digestValue, Whitespace whitespace);

/// Writes a digest into the Reference's DigestValue element (else kXmlError) and into its handle.
int storeDigest(DsigReference& reference, ByteView digest);

/// Whether the document keeps its DigestValues and the Reference has one.
bool keepsDigest(const DsigReference& reference, const DsigDomDocument& document);

/// Whether the element that the URI names was taken out of the document.
bool hasLostTarget(const DsigReference& reference, DsigDomDocument& document);

/// Computes and stores the digest.
int dsigDigestReference(DsigReference& reference, const DsigSignatureContext& context);

}  // namespace vela
