/*
 * Computes the digest of a Reference's data, and checks, compares or stores it. A URI that is
 * empty or begins with '#' passes checkSameDocument and is then canonicalised from the context's
 * document; any other goes to the data sources. Both ways end in the digest callback. Signing and
 * comparing share dsigComputeReferenceDigest, so they agree on what the data is, and
 * dsigCheckReferenceData makes the same early refusals without digesting.
 */
#include "xmldsig/sign/digest.h"

#include <algorithm>

#include "support/base64.h"
#include "support/text.h"
#include "xmldsig/sign/callbacks.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/writers/element.h"

namespace vela {
namespace {

bool isApplied(const Counted<DsigTransform>& transform) {
    const int algorithm = transform->algorithm;
    return algorithm == kDsigC14n || algorithm == kDsigC14nWithComments || algorithm == kDsigEnveloped;
}

/// Comments survive only when every canonicalisation on the way keeps them.
int methodOf(const DsigReference& reference) {
    // With both canonicalisations present, or with neither, this gives kDsigC14n; only
    // kDsigC14nWithComments on its own keeps the comments.
    const bool keeps = hasTransform(reference, kDsigC14nWithComments) && !hasTransform(reference, kDsigC14n);
    return keeps ? kDsigC14nWithComments : kDsigC14n;
}

// Drops the '#', so "#a" becomes "a". The URI must not be empty, since substr(1) of an empty view
// throws.
Fragment fragmentOf(std::string_view uri) {
    return Fragment{uri.substr(1)};
}

/// What digesting a Reference into the document refuses before it canonicalises anything.
int checkSameDocument(const DsigReference& reference, const DsigSite& site) {
    if (!std::all_of(reference.transforms.begin(), reference.transforms.end(), isApplied))
        return kNotSupported;
    DsigDomDocument& document = *site.document;
    if (reference.uri->empty()) {
        QX_TRY(dsigCheckSignatureElements(document));
        // The empty URI leaves the Signatures out, so a document whose root is one of them has
        // nothing left to digest.
        return isListedSignature(document, document.root()) ? kEmptyData : kOk;
    }
    const xmlNode* target = targetOf(reference, document);
    if (!target) return kNotFound;
    // The enveloped Transform leaves the Signature out, and a target inside it would go too. A
    // DigestValue in that Signature is no part of the data then, so the check below is not needed.
    if (hasTransform(reference, kDsigEnveloped)) return isWithin(target, site.signature) ? kNotFound : kOk;
    // Writing the digest would change the data, and so no verifier could ever agree.
    return isWithin(reference.node.digestValue, target) ? kNotSupported : kOk;
}

/// XML-Signature has the empty URI select the document without its comments, as it has a bare Id.
int canonicalSameDocument(const DsigReference& reference, const DsigSite& site, Whitespace whitespace,
                          std::string& out) {
    if (reference.uri->empty()) {
        const Selection selection{.signatures = Signatures::kLeftOut, .whitespace = whitespace};
        return canonicalize(*site.document, kDsigC14n, selection, out);
    }
    Selection selection{.whitespace = whitespace};
    if (hasTransform(reference, kDsigEnveloped)) selection.leftOut = site.signature;
    const Fragment fragment = fragmentOf(*reference.uri);
    // "#a" loses its comments whatever its Transforms say, while "#xpointer(id('a'))" follows
    // methodOf.
    const int method = fragment.form == Fragment::kBareId ? kDsigC14n : methodOf(reference);
    return dsigC14nElementById(*site.document, method, fragment.text, selection, out);
}

}  // namespace

bool hasTransform(const DsigReference& reference, int algorithm) {
    return std::any_of(reference.transforms.begin(), reference.transforms.end(),
                       [&](const auto& transform) { return transform->algorithm == algorithm; });
}

const xmlNode* targetOf(const DsigReference& reference, DsigDomDocument& document) {
    if (!namesElement(reference)) return nullptr;
    return dsigC14nFindById(document, fragmentOf(*reference.uri).text);
}

int dsigComputeReferenceDigest(const DsigReference& reference, const DsigSignatureContext& context,
                               Whitespace whitespace, Bytes& out) {
    // `data` is only a view, into this string or into a source's buffer, so the string has to live
    // until the callback has run.
    std::string prepared;
    std::string_view data;
    if (isSameDocument(reference)) {
        QX_TRY(checkSameDocument(reference, context.site));
        QX_TRY(canonicalSameDocument(reference, context.site, whitespace, prepared));
        data = prepared;
    } else {
        QX_TRY(resolveThroughAny(context.sources, reference.uri, data));
        // The stripped text is stored in `prepared` first and `data` is then pointed at it; the
        // source's own buffer is not changed.
        if (whitespace == Whitespace::kStripped) data = prepared = dsigStripInterTagWhitespace(data);
    }
    return runSlot(context.callbacks, &DsigCryptoCallbacks::digest, reference.digestMethod, data, out);
}

int dsigCheckReferenceData(const DsigReference& reference, const DsigSignatureContext& context) {
    if (isSameDocument(reference)) return checkSameDocument(reference, context.site);
    // For other URIs kOk means only that some source might take it: a missing file or a failed
    // request shows up when the digest is computed.
    return mayResolve(context.sources, reference.uri) ? kOk : kNotFound;
}

Bytes decodedValue(std::string_view base64) {
    const auto bytes = base64Decode(base64, Base64Reading::kStrict);
    return bytes ? Bytes{bytes->begin(), bytes->end()} : Bytes{};
}

int compareDigest(const DsigReference& reference, const DsigSignatureContext& context,
                  std::string_view digestValue, Whitespace whitespace) {
    Bytes digest;
    QX_TRY(dsigComputeReferenceDigest(reference, context, whitespace, digest));
    // A DigestValue that does not decode gives empty bytes. These match nothing, because runSlot
    // reports an empty digest as kEmptyData and the comparison is not reached.
    return digest == decodedValue(digestValue) ? kOk : kDigestMismatch;
}

int storeDigest(DsigReference& reference, ByteView digest) {
    // The element is written from the handle's text, so both hold the same base64, without line
    // breaks that would alter the canonical SignedInfo.
    reference.digestValue = base64Encode(digest, Base64Layout::kFlat);
    return setText(*reference.node.site.document, reference.node.digestValue, *reference.digestValue);
}

bool keepsDigest(const DsigReference& reference, const DsigDomDocument& document) {
    const xmlNode* element = reference.node.digestValue;
    // An element that holds only white space counts as having no digest, so a template's blank
    // DigestValue is not kept.
    return document.keepsDigestValues && element && !trim(contentOf(element)).empty();
}

bool hasLostTarget(const DsigReference& reference, DsigDomDocument& document) {
    // An Id that is still found in the document is not lost, even if a removed element carried the
    // same one.
    if (!namesElement(reference) || targetOf(reference, document)) return false;
    const std::string_view id = fragmentOf(*reference.uri).text;
    return std::ranges::any_of(
        document.removed, [&](const XmlNodePtr& removed) { return indexById(removed.get()).contains(id); });
}

int dsigDigestReference(DsigReference& reference, const DsigSignatureContext& context) {
    Bytes digest;
    // A failure here returns before storeDigest, so the DigestValue that was there stays as it
    // was.
    QX_TRY(dsigComputeReferenceDigest(reference, context, Whitespace::kKept, digest));
    return storeDigest(reference, digest);
}

}  // namespace vela
