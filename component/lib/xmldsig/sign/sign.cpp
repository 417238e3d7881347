#include "xmldsig/sign/sign.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "support/base64.h"
#include "xmldsig/model/grammar.h"
#include "xmldsig/readers/signature.h"
#include "xmldsig/sign/callbacks.h"
#include "xmldsig/sign/digest.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/writers/element.h"
#include "xmldsig/writers/writers.h"

namespace vela {
namespace {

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

/// Which DigestValues the document has that may stand.
enum class Keeping {
    kAsAsked,  ///< Those that are filled, when the document keeps its digests.
    kAll,      ///< All that cover nothing written: SignedInfo is signed as it stands.
};

/// A Reference as the plan takes it.
struct Step {
    DsigReference* reference;
    /// What its URI names before any digest is written; NULL for none, or for an Id of several elements.
    const xmlNode* target;
    bool keeps;  ///< Its DigestValue stands as the text has it; else the digest is made anew.
};

/// The References of one operation as a graph: each Reference covers an element, which holds the DigestValues
/// of other References. Elements, not pairs of References, carry the edges, so that they grow with the
/// References times the depth of the tree. References and elements are counted apart, each from 0.
class DigestGraph {
public:
    DigestGraph(const std::vector<DsigReference*>& references, const std::vector<const xmlNode*>& targets)
        : covered_(references.size()), holders_(references.size()) {
        for (std::size_t i = 0; i < references.size(); ++i) {
            // All that is written lies in the Signature, which an enveloped Reference leaves out.
            if (targets[i] && !hasTransform(*references[i], kDsigEnveloped)) cover(i, targets[i]);
        }
        for (std::size_t i = 0; i < references.size(); ++i) {
            forEachHolder(references[i]->node.digestValue, [&](std::size_t element) {
                held_[element].push_back(i);
                holders_[i].push_back(element);
            });
        }
    }

    /// Calls `each` with every covered element that holds the node, or is it.
    template <class Each>
    void forEachHolder(const xmlNode* node, Each each) const {
        for (; node; node = node->parent) {
            const auto found = elements_.find(node);
            if (found != elements_.end()) each(found->second);
        }
    }

    std::size_t elements() const { return coverers_.size(); }
    /// The References that cover the element.
    const std::vector<std::size_t>& coverers(std::size_t element) const { return coverers_[element]; }
    /// The covered elements that hold the Reference's DigestValue.
    const std::vector<std::size_t>& holders(std::size_t reference) const { return holders_[reference]; }

    /// The References, each after all that it covers the DigestValue of; false for a cycle.
    bool order(std::vector<std::size_t>& out) const {
        enum class Mark : std::uint8_t { kNew, kOpen, kDone };
        struct Vertex {
            bool isElement;
            std::size_t index;
        };
        std::vector<Mark> marks[2] = {std::vector<Mark>(covered_.size()), std::vector<Mark>(elements())};
        const auto mark = [&](Vertex vertex) -> Mark& { return marks[vertex.isElement][vertex.index]; };
        const auto after = [&](Vertex vertex) -> const std::vector<std::size_t>& {
            return vertex.isElement ? held_[vertex.index] : covered_[vertex.index];
        };
        std::vector<std::pair<Vertex, std::size_t>> path;
        for (std::size_t root = 0; root < covered_.size(); ++root) {
            if (marks[0][root] != Mark::kNew) continue;
            marks[0][root] = Mark::kOpen;
            path.push_back({{false, root}, 0});
            while (!path.empty()) {
                const auto [vertex, next] = path.back();
                if (next == after(vertex).size()) {
                    mark(vertex) = Mark::kDone;
                    if (!vertex.isElement) out.push_back(vertex.index);
                    path.pop_back();
                    continue;
                }
                ++path.back().second;
                const Vertex following{!vertex.isElement, after(vertex)[next]};
                if (mark(following) == Mark::kOpen) return false;
                if (mark(following) == Mark::kNew) {
                    mark(following) = Mark::kOpen;
                    path.push_back({following, 0});
                }
            }
        }
        return true;
    }

private:
    void cover(std::size_t reference, const xmlNode* element) {
        const auto [found, added] = elements_.try_emplace(element, coverers_.size());
        if (added) {
            coverers_.emplace_back();
            held_.emplace_back();
        }
        covered_[reference].push_back(found->second);
        coverers_[found->second].push_back(reference);
    }

    std::unordered_map<const xmlNode*, std::size_t> elements_;
    std::vector<std::vector<std::size_t>> covered_;   ///< Of each Reference, the element that it covers.
    std::vector<std::vector<std::size_t>> holders_;   ///< Of each Reference, those that hold its DigestValue.
    std::vector<std::vector<std::size_t>> coverers_;  ///< Of each element, the References that cover it.
    std::vector<std::vector<std::size_t>> held_;      ///< Of each element, the DigestValues that it holds.
};

/// Which digests the operation makes anew: those that the text does not keep, those over the KeyInfo that it
/// writes or over what lies in that, and in turn every digest over a DigestValue made anew.
std::vector<bool> digestsMadeAnew(const DigestGraph& graph, const std::vector<const xmlNode*>& targets,
                                  const std::vector<bool>& mayKeep, const std::vector<xmlNode*>& keyInfos) {
    const std::size_t count = targets.size();
    std::vector<bool> made(count);
    std::vector<std::size_t> pending;
    const auto make = [&](std::size_t i) {
        if (made[i]) return;
        made[i] = true;
        pending.push_back(i);
    };
    std::vector<bool> stale(graph.elements());
    const auto makeCoverers = [&](std::size_t element) {
        if (stale[element]) return;
        stale[element] = true;
        for (std::size_t i : graph.coverers(element)) make(i);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!mayKeep[i]) make(i);
    }
    for (const xmlNode* keyInfo : keyInfos) graph.forEachHolder(keyInfo, makeCoverers);
    // A DigestValue and the SignatureValue hold text alone, so only the KeyInfo takes away what lies in it.
    for (std::size_t i = 0; i < count; ++i) {
        if (!targets[i]) continue;
        for (const xmlNode* outer = targets[i]->parent; outer; outer = outer->parent) {
            if (std::ranges::find(keyInfos, outer) != keyInfos.end()) make(i);
        }
    }
    while (!pending.empty()) {
        const std::size_t i = pending.back();
        pending.pop_back();
        for (std::size_t element : graph.holders(i)) makeCoverers(element);
    }
    return made;
}

/// The References in an order in which each digest that is made follows everything that it covers, and
/// whether each keeps the DigestValue that it has. None keeps one over what the same operation writes: the
/// context's KeyInfo, a digest made anew, or the SignatureValue. kNotSupported for a digest over the
/// SignatureValue and for a cycle; kNotFound for a kept digest whose URI names no element or several.
int planDigests(const DsigSignatureContext& context, const std::vector<DsigReference*>& references,
                bool writesKeyInfo, Keeping keeping, std::vector<Step>& out) {
    const DsigSite& site = context.site;
    DsigDomDocument& document = *site.document;
    std::vector<const xmlNode*> targets;
    std::vector<bool> mayKeep;
    for (DsigReference* reference : references) {
        targets.push_back(targetOf(*reference, document));
        mayKeep.push_back(keeping == Keeping::kAll || keepsDigest(*reference, document));
    }
    const DigestGraph graph{references, targets};
    bool coversSignatureValue = false;
    graph.forEachHolder(site.signatureValue(), [&](std::size_t) { coversSignatureValue = true; });
    if (coversSignatureValue) return kNotSupported;

    std::vector<xmlNode*> keyInfos;
    if (writesKeyInfo) keyInfos = site.parts(site.signature, "KeyInfo");
    const std::vector<bool> made = digestsMadeAnew(graph, targets, mayKeep, keyInfos);
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (!made[i] && !targets[i] && namesElement(*references[i])) return kNotFound;
    }
    std::vector<std::size_t> order;
    if (!graph.order(order)) return kNotSupported;
    out.clear();
    for (std::size_t i : order) out.push_back({references[i], targets[i], !made[i]});
    return kOk;
}

/// kDigestMismatch unless every digest that stands as the text has it is the digest of its data, made as a
/// verifier makes it. The text comes from the caller: it may never have been through the first phase, may
/// have changed since, or may bring a kept digest of its own. No data source reaches the second phase, so of
/// data outside the document only a digest is required there, for it cannot be made again.
int checkKeptDigests(const DsigSignatureContext& context, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (!step.keeps) continue;
        const DsigReference& reference = *step.reference;
        const std::string value = contentOf(reference.node.digestValue);
        if (!isSameDocument(reference) && context.sources.empty()) {
            if (decodedValue(value).empty()) return kDigestMismatch;
            continue;
        }
        QX_TRY(compareDigest(reference, context, value, Whitespace::kKept));
    }
    return kOk;
}

/// kOk unless a digest that the plan makes anew would be refused whatever its data.
int checkMadeDigests(const DsigSignatureContext& context, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (!step.keeps) QX_TRY(dsigCheckReferenceData(*step.reference, context));
    }
    return kOk;
}

/// For its scope, the document's Ids as they will be once the operation has written a KeyInfo that has none:
/// what the template's KeyInfo holds goes, the KeyInfo itself stays.
class IdsAfterNewKeyInfo {
public:
    explicit IdsAfterNewKeyInfo(const DsigSite& site) : document_(*site.document) {
        document_.elementsById = indexById(document_.root(), site.parts(site.signature, "KeyInfo"));
    }
    ~IdsAfterNewKeyInfo() { document_.elementsById.reset(); }
    IdsAfterNewKeyInfo(const IdsAfterNewKeyInfo&) = delete;
    IdsAfterNewKeyInfo& operator=(const IdsAfterNewKeyInfo&) = delete;

private:
    DsigDomDocument& document_;
};

/// Whether the operation goes on to sign, so that each digest that it keeps must hold; the first phase only
/// hands its digests on to the second, which checks them.
enum class Then { kHandsOn, kSigns };

int digestAsPlanned(const DsigSignatureContext& context, const std::vector<DsigReference*>& references,
                    bool writesKeyInfo, Keeping keeping, Then then) {
    std::vector<Step> steps;
    QX_TRY(planDigests(context, references, writesKeyInfo, keeping, steps));
    if (then == Then::kSigns) QX_TRY(checkKeptDigests(context, steps));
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

int digestAll(const DsigSignatureContext& context, bool writesKeyInfo, Then then) {
    return digestAsPlanned(context, allReferences(context), writesKeyInfo, Keeping::kAsAsked, then);
}

int finishWith(DsigSignatureContext& context, std::string_view signatureValue) {
    QX_TRY(setText(*context.site.document, context.site.signatureValue(), signatureValue));
    return writeOutput(context);
}

/// Under a name that the engine reads right only for ASCII, what signing wrote, such as the character of a
/// reference, must be ASCII too. Found out before signing, so that no signature is made for a refused text.
int checkWritesAsDeclared(const DsigDomDocument& document) {
    if (!declaresAsciiOnly(document.prolog)) return kOk;
    std::string xml;
    QX_TRY(dsigSerializeDocument(document, Signatures::kKept, xml));
    return readsAsDeclared(xml) ? kOk : kXmlError;
}

int signSignedInfo(DsigSignatureContext& context) {
    QX_TRY(checkWritesAsDeclared(*context.site.document));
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

/// What a signing operation that writes a KeyInfo without Ids refuses before it signs, short of the digests
/// that it makes. Those that it keeps are checked when they are all there is to sign over.
int checkBeforeKeyInfo(DsigSignatureContext& context, const DocumentPtr& document, Keeping keeping) {
    QX_TRY(dsigReadTemplate(document, context));
    const IdsAfterNewKeyInfo written{context.site};
    std::vector<Step> steps;
    QX_TRY(planDigests(context, allReferences(context), true, keeping, steps));
    if (keeping == Keeping::kAll) QX_TRY(checkKeptDigests(context, steps));
    return checkMadeDigests(context, steps);
}

}  // namespace

int digestManifests(const DsigSignatureContext& context, bool writesKeyInfo) {
    return digestAsPlanned(context, allReferences(context, false), writesKeyInfo, Keeping::kAsAsked,
                           Then::kSigns);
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
    QX_TRY(digestAll(context, writesKeyInfo, Then::kSigns));
    return signSignedInfo(context);
}

int dsigCalcTemplateDigest(DsigSignatureContext& context, const DocumentPtr& document) {
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAll(context, writesKeyInfo, Then::kHandsOn));
    return writeOutput(context);
}

int dsigSignDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    // The first phase could not know the signer, so a digest over the KeyInfo, or over such a digest, is made
    // anew. All others stand as the first phase wrote them.
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAsPlanned(context, allReferences(context), writesKeyInfo, Keeping::kAll, Then::kSigns));
    return signSignedInfo(context);
}

int dsigGetCanonicalSignedInfo(DsigSignatureContext& context, const DocumentPtr& document, std::string& out) {
    QX_TRY(dsigLocateSignature(document, context));
    std::vector<Step> steps;
    QX_TRY(planDigests(context, allReferences(context), false, Keeping::kAll, steps));
    QX_TRY(checkKeptDigests(context, steps));
    return canonicalSignedInfo(context, out);
}

int dsigSetSignatureValue(DsigSignatureContext& context, const DocumentPtr& document, std::string_view text) {
    // The value was made over SignedInfo as it stands: no KeyInfo may change under one of its digests. So the
    // template is read as it is, and its KeyInfo replaced only after that check.
    auto keyInfo = std::exchange(context.keyInfo, {});
    QX_TRY(dsigLocateSignature(document, context));
    std::vector<Step> steps;
    QX_TRY(planDigests(context, allReferences(context), keyInfo != nullptr, Keeping::kAll, steps));
    if (!std::ranges::all_of(steps, &Step::keeps)) return kNotFound;
    QX_TRY(checkKeptDigests(context, steps));
    if (keyInfo) {
        QX_TRY(dsigBuildKeyInfo(*keyInfo, context.site));
        context.keyInfo = std::move(keyInfo);
        // Its Ids may have changed what a URI names.
        DsigDomDocument& written = *context.site.document;
        const auto stands = [&](const Step& step) {
            return targetOf(*step.reference, written) == step.target;
        };
        if (!std::ranges::all_of(steps, stands)) return kNotFound;
    }
    return finishWith(context, text);
}

int dsigCheckTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    return checkBeforeKeyInfo(context, document, Keeping::kAsAsked);
}

int dsigCheckDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    return checkBeforeKeyInfo(context, document, Keeping::kAll);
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
    QX_TRY(digestAll(context, context.keyInfo != nullptr, Then::kSigns));
    return signSignedInfo(context);
}

int dsigGetDocumentXml(const DsigDomDocument& document, std::string& out) {
    QX_TRY(dsigCheckSignatureElements(document));
    return dsigSerializeDocument(document, Signatures::kLeftOut, out);
}

}  // namespace vela
