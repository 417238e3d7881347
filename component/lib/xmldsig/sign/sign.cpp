#include "xmldsig/sign/sign.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "support/base64.h"
#include "xmldsig/model/grammar.h"
#include "xmldsig/readers/signature.h"
#include "xmldsig/sign/callbacks.h"
#include "xmldsig/sign/digest.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/writers/element.h"
#include "xmldsig/writers/writers.h"

namespace vela {
namespace {

using NodeSet = std::unordered_set<const xmlNode*>;

/// In the order in which they are digested.
std::vector<DsigReference*> allReferences(const DsigSignatureContext& context, bool withSignedInfo = true) {
    std::vector<DsigReference*> all;
    for (const auto& object : context.objects) {
        for (const auto& manifest : object->manifests) {
            for (const auto& reference : manifest->references) all.push_back(reference.get());
        }
    }
    if (withSignedInfo) {
        for (const auto& reference : context.references) all.push_back(reference.get());
    }
    return all;
}

/// Whether new content for the element would change one of the others.
bool overlaps(const xmlNode* element, const NodeSet& others) {
    for (const xmlNode* outer = element; outer; outer = outer->parent) {
        if (others.contains(outer)) return true;
    }
    for (const xmlNode* inner = element; inner; inner = nextNode(inner, element)) {
        if (others.contains(inner)) return true;
    }
    return false;
}

/// Which DigestValues the document has that may stand.
enum class Keeping {
    kAsAsked,  ///< Those that are filled, when the document keeps its digests.
    kAll,      ///< All: SignedInfo is signed as it stands.
};

struct Step {
    DsigReference* reference;
    bool keeps;
    /// What its URI names before any digest is written; NULL for none, or for an Id of several elements.
    const xmlNode* target;
};

/// The References in the order of their digests, and whether each keeps the DigestValue that it has. None
/// keeps one over what the same operation writes: the context's KeyInfo, or a digest computed before it.
std::vector<Step> planDigests(const DsigSignatureContext& context,
                              const std::vector<DsigReference*>& references, bool writesKeyInfo,
                              Keeping keeping) {
    const DsigSite& site = context.site;
    NodeSet written;
    if (writesKeyInfo) {
        for (const xmlNode* keyInfo : site.parts(site.signature, "KeyInfo")) written.insert(keyInfo);
    }
    std::vector<Step> steps;
    for (DsigReference* reference : references) {
        const xmlNode* target = targetOf(*reference, *site.document);
        bool keeps = keeping == Keeping::kAll || keepsDigest(*reference, *site.document);
        // All that is written lies in the Signature, which an enveloped Reference leaves out.
        if (keeps && !written.empty() && !hasTransform(*reference, kDsigEnveloped))
            keeps = !target || !overlaps(target, written);
        if (!keeps) written.insert(reference->node.digestValue);
        steps.push_back({reference, keeps, target});
    }
    return steps;
}

/// kNotSupported when a Reference covers a value that is written after its digest: it could never verify.
int checkOrderOfDigests(const DsigSignatureContext& context, const std::vector<Step>& steps) {
    NodeSet digested;
    for (const Step& step : steps) {
        if (step.keeps) continue;
        const DsigReference& reference = *step.reference;
        if (!hasTransform(reference, kDsigEnveloped)) digested.insert(step.target);
        if (overlaps(reference.node.digestValue, digested)) return kNotSupported;
    }
    return overlaps(context.site.signatureValue(), digested) ? kNotSupported : kOk;
}

int digestAsPlanned(const DsigSignatureContext& context, const std::vector<DsigReference*>& references,
                    bool writesKeyInfo, Keeping keeping) {
    const auto steps = planDigests(context, references, writesKeyInfo, keeping);
    QX_TRY(checkOrderOfDigests(context, steps));
    for (const Step& step : steps) {
        DsigReference& reference = *step.reference;
        if (hasLostTarget(reference, *context.site.document)) return kNotFound;
        // A digest written before it took away what the URI named, or all but one of the elements of its Id.
        if (!step.keeps && targetOf(reference, *context.site.document) != step.target) return kNotFound;
        if (!step.keeps) {
            QX_TRY(dsigDigestReference(reference, context));
        } else if (keeping == Keeping::kAsAsked) {
            QX_TRY(readText(reference.node.digestValue, reference.digestValue));
        }
    }
    return kOk;
}

int digestAll(const DsigSignatureContext& context, bool writesKeyInfo) {
    return digestAsPlanned(context, allReferences(context), writesKeyInfo, Keeping::kAsAsked);
}

int finishWith(DsigSignatureContext& context, std::string_view signatureValue) {
    QX_TRY(setText(*context.site.document, context.site.signatureValue(), signatureValue));
    return writeOutput(context);
}

int signSignedInfo(DsigSignatureContext& context) {
    std::string signedInfo;
    QX_TRY(canonicalSignedInfo(context, signedInfo));
    return signAndFinish(context, signedInfo);
}

/// A DTD can give the elements that we have added a default, such as a namespace, that only a parser applies.
/// A verifier would then see other data than was signed.
int checkReadsBack(const DsigDomDocument& document, std::string_view xml) {
    const xmlDtd* dtd = document.xml.tree->intSubset;
    std::string written;
    if (!dtd || !dtd->attributes || canonicalize(document, kDsigC14n, {}, written) != kOk) return kOk;
    DocumentPtr reloaded;
    std::string read;
    QX_TRY(dsigLoadSignatureXml(xml, reloaded));
    QX_TRY(canonicalize(*reloaded, kDsigC14n, {}, read));
    return read == written ? kOk : kXmlError;
}

bool needsDocument(const Counted<DsigReference>& reference) {
    return isSameDocument(*reference) || hasTransform(*reference, kDsigEnveloped);
}

}  // namespace

int digestManifests(const DsigSignatureContext& context, bool writesKeyInfo) {
    return digestAsPlanned(context, allReferences(context, false), writesKeyInfo, Keeping::kAsAsked);
}

int canonicalSignedInfo(const DsigSignatureContext& context, std::string& out) {
    xmlNode* signedInfo = context.site.signedInfo();
    if (!signedInfo) return kNotFound;
    return canonicalize(*context.site.document, context.canonicalization, {.target = signedInfo}, out);
}

int signAndFinish(DsigSignatureContext& context, std::string_view data) {
    if (!context.site.signatureValue()) return kXmlError;
    Bytes signature;
    QX_TRY(runSlot(context.callbacks, &DsigCryptoCallbacks::sign, context.signatureMethod, data, signature));
    return finishWith(context, base64Encode(signature, Base64Layout::kFlat));
}

int writeOutput(DsigSignatureContext& context) {
    std::string xml;
    QX_TRY(dsigSerializeDocument(*context.site.document, Signatures::kKept, xml));
    QX_TRY(checkReadsBack(*context.site.document, xml));
    context.outputXml = std::move(xml);
    return kOk;
}

int dsigSignTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAll(context, writesKeyInfo));
    return signSignedInfo(context);
}

int dsigCalcTemplateDigest(DsigSignatureContext& context, const DocumentPtr& document) {
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAll(context, writesKeyInfo));
    return writeOutput(context);
}

int dsigSignDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    // The first phase could not know the signer, so a digest over the KeyInfo, or over such a digest, is made
    // anew. All others stand as the first phase wrote them.
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAsPlanned(context, allReferences(context), writesKeyInfo, Keeping::kAll));
    return signSignedInfo(context);
}

int dsigGetCanonicalSignedInfo(DsigSignatureContext& context, const DocumentPtr& document, std::string& out) {
    QX_TRY(dsigLocateSignature(document, context));
    return canonicalSignedInfo(context, out);
}

int dsigSetSignatureValue(DsigSignatureContext& context, const DocumentPtr& document, std::string_view text) {
    // The value was made over SignedInfo as it stands: no KeyInfo may change under one of its digests. So the
    // template is read as it is, and its KeyInfo replaced only after that check.
    auto keyInfo = std::exchange(context.keyInfo, {});
    QX_TRY(dsigLocateSignature(document, context));
    if (keyInfo) {
        const auto steps = planDigests(context, allReferences(context), true, Keeping::kAll);
        if (!std::ranges::all_of(steps, &Step::keeps)) return kNotFound;
        QX_TRY(dsigBuildKeyInfo(*keyInfo, context.site));
        context.keyInfo = std::move(keyInfo);
    }
    return finishWith(context, text);
}

int dsigCreateAndSign(DsigSignatureContext& context) {
    std::optional<std::string_view> documentText;
    if (std::any_of(context.references.begin(), context.references.end(), needsDocument)) {
        QX_TRY(resolveThroughAny(context.sources, "", documentText.emplace()));
    }
    DsigSite& site = context.site;
    QX_TRY(dsigBuildSignature(context.id, documentText, context.canonicalization, context.signatureMethod,
                              site));
    QX_TRY(dsigBuildReferences(context.references, site.signedInfo(), site));
    if (context.keyInfo) QX_TRY(dsigBuildKeyInfo(*context.keyInfo, site));
    QX_TRY(dsigBuildObjects(context.objects, site));
    if (!followsGrammar(site.signature)) return kXmlError;
    QX_TRY(dsigCheckSignatureElements(*site.document));
    QX_TRY(digestAll(context, context.keyInfo != nullptr));
    return signSignedInfo(context);
}

int dsigGetDocumentXml(const DsigDomDocument& document, std::string& out) {
    QX_TRY(dsigCheckSignatureElements(document));
    return dsigSerializeDocument(document, Signatures::kLeftOut, out);
}

}  // namespace vela
