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

struct Step {
    DsigReference* reference;
    bool keeps;
    /// What its URI names before any digest is written; NULL for none, or for an Id of several elements.
    const xmlNode* target;
};

/// The References of one operation as a graph. A vertex stands for each Reference, and one for each element
/// that a Reference covers, which depends on every Reference whose DigestValue it holds. Elements, not pairs
/// of References, carry the edges, so that they grow with the References times the depth of the tree.
class DigestGraph {
public:
    explicit DigestGraph(std::size_t references) : edges_(references) {}

    void cover(std::size_t reference, const xmlNode* element) {
        const auto [found, added] = vertices_.try_emplace(element, edges_.size());
        if (added) {
            edges_.emplace_back();
            coverers_.emplace_back();
        }
        edges_[reference].push_back(found->second);
        coverers_[found->second - references()].push_back(reference);
    }

    /// Calls `each` with every covered element that holds the node, or is it.
    template <class Each>
    void forEachHolder(const xmlNode* node, Each each) const {
        for (; node; node = node->parent) {
            const auto found = vertices_.find(node);
            if (found != vertices_.end()) each(found->second);
        }
    }

    void dependOn(std::size_t element, std::size_t reference) { edges_[element].push_back(reference); }
    const std::vector<std::size_t>& coverers(std::size_t element) const {
        return coverers_[element - references()];
    }
    std::size_t references() const { return edges_.size() - coverers_.size(); }
    std::size_t vertices() const { return edges_.size(); }

    /// The References, each after all that it depends on; false for a cycle.
    bool order(std::vector<std::size_t>& out) const {
        enum class Mark : std::uint8_t { kNew, kOpen, kDone };
        std::vector<Mark> marks(edges_.size(), Mark::kNew);
        std::vector<std::pair<std::size_t, std::size_t>> path;
        for (std::size_t root = 0; root < references(); ++root) {
            if (marks[root] != Mark::kNew) continue;
            marks[root] = Mark::kOpen;
            path.emplace_back(root, 0);
            while (!path.empty()) {
                const auto [vertex, next] = path.back();
                if (next == edges_[vertex].size()) {
                    marks[vertex] = Mark::kDone;
                    if (vertex < references()) out.push_back(vertex);
                    path.pop_back();
                    continue;
                }
                ++path.back().second;
                const std::size_t after = edges_[vertex][next];
                if (marks[after] == Mark::kOpen) return false;
                if (marks[after] == Mark::kNew) {
                    marks[after] = Mark::kOpen;
                    path.emplace_back(after, 0);
                }
            }
        }
        return true;
    }

private:
    std::unordered_map<const xmlNode*, std::size_t> vertices_;
    std::vector<std::vector<std::size_t>> edges_;
    std::vector<std::vector<std::size_t>> coverers_;
};

/// The References in an order in which each digest that is made follows everything that it covers, and
/// whether each keeps the DigestValue that it has. None keeps one over what the same operation writes: the
/// context's KeyInfo, a digest made anew, or the SignatureValue. kNotSupported for a digest over the
/// SignatureValue and for a cycle; kNotFound for a kept digest whose URI names no element or several.
int planDigests(const DsigSignatureContext& context, const std::vector<DsigReference*>& references,
                bool writesKeyInfo, Keeping keeping, std::vector<Step>& out) {
    const DsigSite& site = context.site;
    DsigDomDocument& document = *site.document;
    const std::size_t count = references.size();
    std::vector<Step> steps;
    DigestGraph graph{count};
    for (std::size_t i = 0; i < count; ++i) {
        DsigReference* reference = references[i];
        const xmlNode* target = targetOf(*reference, document);
        steps.push_back({reference, keeping == Keeping::kAll || keepsDigest(*reference, document), target});
        // All that is written lies in the Signature, which an enveloped Reference leaves out.
        if (target && !hasTransform(*reference, kDsigEnveloped)) graph.cover(i, target);
    }

    std::vector<xmlNode*> keyInfos;
    if (writesKeyInfo) keyInfos = site.parts(site.signature, "KeyInfo");
    const xmlNode* signatureValue = site.signatureValue();
    bool coversSignatureValue = false;
    graph.forEachHolder(signatureValue, [&](std::size_t) { coversSignatureValue = true; });

    std::vector<bool> made(count);
    std::vector<std::size_t> pending;
    const auto make = [&](std::size_t i) {
        if (made[i]) return;
        made[i] = true;
        pending.push_back(i);
    };
    std::vector<bool> stale(graph.vertices());
    const auto makeCoverers = [&](std::size_t element) {
        if (stale[element]) return;
        stale[element] = true;
        for (std::size_t i : graph.coverers(element)) make(i);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!steps[i].keeps) make(i);
    }
    for (const xmlNode* keyInfo : keyInfos) graph.forEachHolder(keyInfo, makeCoverers);

    // A DigestValue and the SignatureValue hold text alone, so only the KeyInfo takes away what lies in it.
    for (std::size_t i = 0; i < count; ++i) {
        if (!steps[i].target) continue;
        for (const xmlNode* outer = steps[i].target->parent; outer; outer = outer->parent) {
            if (std::ranges::find(keyInfos, outer) != keyInfos.end()) make(i);
        }
    }
    if (coversSignatureValue) return kNotSupported;

    // Each DigestValue made anew makes every digest over it be made anew.
    std::vector<std::vector<std::size_t>> holders(count);
    for (std::size_t i = 0; i < count; ++i) {
        graph.forEachHolder(steps[i].reference->node.digestValue, [&](std::size_t element) {
            graph.dependOn(element, i);
            holders[i].push_back(element);
        });
    }
    while (!pending.empty()) {
        const std::size_t i = pending.back();
        pending.pop_back();
        for (std::size_t element : holders[i]) makeCoverers(element);
    }

    for (std::size_t i = 0; i < count; ++i) {
        steps[i].keeps = !made[i];
        if (steps[i].keeps && !steps[i].target && namesElement(*steps[i].reference)) return kNotFound;
    }
    std::vector<std::size_t> order;
    if (!graph.order(order)) return kNotSupported;
    out.clear();
    for (std::size_t i : order) out.push_back(steps[i]);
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
