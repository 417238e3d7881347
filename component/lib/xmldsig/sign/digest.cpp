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
    const bool keeps = hasTransform(reference, kDsigC14nWithComments) && !hasTransform(reference, kDsigC14n);
    return keeps ? kDsigC14nWithComments : kDsigC14n;
}

Fragment fragmentOf(std::string_view uri) {
    return Fragment{uri.substr(1)};
}

/// XML-Signature has the empty URI select the document without its comments, as it has a bare Id.
int canonicalDocument(const DsigDomDocument& document, Whitespace whitespace, std::string& out) {
    QX_TRY(dsigCheckSignatureElements(document));
    if (isListedSignature(document, document.root())) return kEmptyData;
    return canonicalize(document, kDsigC14n, {.signatures = Signatures::kLeftOut, .whitespace = whitespace},
                        out);
}

int canonicalElement(const DsigReference& reference, const DsigSite& site, Whitespace whitespace,
                     std::string& out) {
    const xmlNode* target = targetOf(reference, *site.document);
    if (!target) return kNotFound;
    Selection selection{.whitespace = whitespace};
    if (hasTransform(reference, kDsigEnveloped)) {
        if (isWithin(target, site.signature)) return kNotFound;
        selection.leftOut = site.signature;
    } else if (isWithin(reference.node.digestValue, target)) {
        // Writing the digest would change the data, and so no verifier could ever agree.
        return kNotSupported;
    }
    const Fragment fragment = fragmentOf(*reference.uri);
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
    std::string prepared;
    std::string_view data;
    if (isSameDocument(reference)) {
        const DsigSite& site = context.site;
        if (!std::all_of(reference.transforms.begin(), reference.transforms.end(), isApplied))
            return kNotSupported;
        QX_TRY(reference.uri->empty() ? canonicalDocument(*site.document, whitespace, prepared)
                                      : canonicalElement(reference, site, whitespace, prepared));
        data = prepared;
    } else {
        QX_TRY(resolveThroughAny(context.sources, reference.uri, data));
        if (whitespace == Whitespace::kStripped) data = prepared = dsigStripInterTagWhitespace(data);
    }
    return runSlot(context.callbacks, &DsigCryptoCallbacks::digest, reference.digestMethod, data, out);
}

Bytes decodedValue(std::string_view base64) {
    const auto bytes = base64Decode(base64, Base64Reading::kStrict);
    return bytes ? Bytes{bytes->begin(), bytes->end()} : Bytes{};
}

int compareDigest(const DsigReference& reference, const DsigSignatureContext& context,
                  std::string_view digestValue, Whitespace whitespace) {
    Bytes digest;
    QX_TRY(dsigComputeReferenceDigest(reference, context, whitespace, digest));
    return digest == decodedValue(digestValue) ? kOk : kDigestMismatch;
}

int storeDigest(DsigReference& reference, ByteView digest) {
    reference.digestValue = base64Encode(digest, Base64Layout::kFlat);
    return setText(*reference.node.site.document, reference.node.digestValue, *reference.digestValue);
}

bool keepsDigest(const DsigReference& reference, const DsigDomDocument& document) {
    const xmlNode* element = reference.node.digestValue;
    return document.keepsDigestValues && element && !trim(contentOf(element)).empty();
}

bool hasLostTarget(const DsigReference& reference, DsigDomDocument& document) {
    if (!namesElement(reference) || targetOf(reference, document)) return false;
    const std::string_view id = fragmentOf(*reference.uri).text;
    return std::ranges::any_of(
        document.removed, [&](const XmlNodePtr& removed) { return indexById(removed.get()).contains(id); });
}

int dsigDigestReference(DsigReference& reference, const DsigSignatureContext& context) {
    Bytes digest;
    QX_TRY(dsigComputeReferenceDigest(reference, context, Whitespace::kKept, digest));
    return storeDigest(reference, digest);
}

}  // namespace vela
