/*
 * Verifies in a fixed order: the document's Signature elements, then the digest of each Reference,
 * then the signature value over the canonical SignedInfo. Digest and signature comparisons both
 * run through inEitherMode, and so share one remembered treatment of white space.
 * checkAgainstSources takes a single Reference through the same digest check, after loading the
 * document it points into if need be.
 */
#include "xmldsig/verify/verify.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "support/heap.h"
#include "xmldsig/sign/digest.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/sign/sign.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

// It decides only which treatment is tried first, not the outcome, so a value overwritten by
// another thread costs at most one more comparison.
constinit std::atomic<Whitespace> lastMatched = Whitespace::kStripped;

/// Runs `compare` with one treatment of white space and, when that gives `mismatch`, with the other.
template <class Compare>
int inEitherMode(int mismatch, Compare compare) {
    // A local copy, so that a change by another thread between the attempts cannot make both use
    // the same mode.
    Whitespace mode = lastMatched;
    int result = compare(mode);
    // Only the mismatch code earns a second attempt; other errors return at once. If kStripped is
    // remembered and the text matches as kKept, the second call gives kOk and kKept is remembered.
    if (result == mismatch) {
        mode = mode == Whitespace::kKept ? Whitespace::kStripped : Whitespace::kKept;
        result = compare(mode);
    }
    if (result == kOk) lastMatched = mode;
    return result;
}

int checkReference(const DsigReference& reference, const DsigSignatureContext& context) {
    const std::string expected = reference.digestValue.value_or("");
    return inEitherMode(kDigestMismatch,
                        [&](Whitespace mode) { return compareDigest(reference, context, expected, mode); });
}

int checkReferences(const DsigSignatureContext& context, DsigVerifyReport& report) {
    if (context.skipsReferences || context.references.empty()) return kOk;
    report.results = static_cast<int*>(allocated(std::calloc(context.references.count(), sizeof(int))));
    int lastFailure = kOk;
    int position = 0;
    for (const auto& reference : context.references) {
        const int result = guarded([&] { return checkReference(*reference, context); });
        report.results[position++] = result;
        if (result == kOk) continue;
        lastFailure = result;
        // Counts from 1, as `position` has already advanced. If the first and third of three fail,
        // this ends as 3, while `results` holds both codes at indexes 0 and 2.
        report.failedReference = position;
    }
    return lastFailure;
}

int checkSignatureValue(const DsigSignatureContext& context) {
    if (!context.callbacks || !context.callbacks->verify) return kBadArgument;
    std::string signedInfo;
    QX_TRY(canonicalSignedInfo(context, signedInfo));
    const xmlNode* element = context.site.signatureValue();
    if (!element) return kXmlError;
    const Bytes signature = decodedValue(contentOf(element));
    // Without signature bytes the callback is not asked at all.
    if (signature.empty()) return kSignatureInvalid;
    return inEitherMode(kSignatureInvalid, [&](Whitespace mode) {
        // The canonical form is computed once and stripped per attempt. `data` lives only until
        // the callback returns.
        const std::string data =
            mode == Whitespace::kKept ? signedInfo : dsigStripInterTagWhitespace(signedInfo);
        return context.callbacks->verify(context.signatureMethod, lengthOf(data), bytesOf(data).data(),
                                         lengthOf(signature), signature.data());
    });
}

/// The Signature of `document` at the position that the site's Signature has in its own; else NULL.
xmlNode* counterpartOf(const DsigSite& site, const DsigDomDocument& document) {
    if (!site.document) return nullptr;
    const auto& own = site.document->signatures;
    // Matches by node pointer within the site's own document; only the index carries over. The
    // second Signature maps to signatures[1], or to NULL if `document` has just one.
    const auto found = std::ranges::find(own, site.signature);
    const std::size_t position = found - own.begin();
    return found != own.end() && position < document.signatures.size() ? document.signatures[position]
                                                                       : nullptr;
}

}  // namespace

int dsigVerify(const DsigSignatureContext& context, DsigVerifyReport& report) {
    if (context.site.document) QX_TRY(dsigCheckSignatureElements(*context.site.document));
    QX_TRY(checkReferences(context, report));
    return checkSignatureValue(context);
}

int checkAgainstSources(const DsigReference& reference, DsigSignatureContext& context) {
    if (isSameDocument(reference)) {
        std::string_view text;
        if (resolveThroughAny(context.sources, "", text) != kOk) return kXmlError;
        QX_TRY(dsigLoadSignatureXml(text, context.site.document));
        QX_TRY(dsigCheckSignatureElements(*context.site.document));
        // The Reference still belongs to its own document, so its site gives the position, and the
        // newly loaded document gives the node. This has to follow the load.
        context.site.signature = counterpartOf(reference.node.site, *context.site.document);
    }
    return checkReference(reference, context);
}

}  // namespace vela
