#include "xmldsig/verify/verify.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "support/base64.h"
#include "support/heap.h"
#include "xmldsig/sign/digest.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/sign/sign.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

constinit std::atomic<Whitespace> lastMatched = Whitespace::kStripped;

/// Runs `compare` with one treatment of white space and, when that gives `mismatch`, with the other.
template <class Compare>
int inEitherMode(int mismatch, Compare compare) {
    Whitespace mode = lastMatched;
    int result = compare(mode);
    if (result == mismatch) {
        mode = mode == Whitespace::kKept ? Whitespace::kStripped : Whitespace::kKept;
        result = compare(mode);
    }
    if (result == kOk) lastMatched = mode;
    return result;
}

/// Empty for a text that is not base64 and nothing else, and so equal to no digest: a verifier refuses the
/// value that a lenient reading would make something of.
Bytes decoded(std::string_view base64) {
    return base64DecodeStrictly(base64).value_or(Bytes{});
}

int checkReference(const DsigReference& reference, const DsigSignatureContext& context) {
    const Bytes expected = decoded(reference.digestValue.value_or(""));
    return inEitherMode(kDigestMismatch, [&](Whitespace mode) {
        Bytes digest;
        QX_TRY(dsigComputeReferenceDigest(reference, context, mode, digest));
        return digest == expected ? kOk : kDigestMismatch;
    });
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
    const Bytes signature = decoded(contentOf(element));
    if (signature.empty()) return kSignatureInvalid;
    return inEitherMode(kSignatureInvalid, [&](Whitespace mode) {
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
        context.site.signature = counterpartOf(reference.node.site, *context.site.document);
    }
    return checkReference(reference, context);
}

}  // namespace vela
