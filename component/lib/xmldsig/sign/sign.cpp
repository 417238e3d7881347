#include "xmldsig/sign/sign.h"

#include <algorithm>
#include <unordered_set>

#include "support/base64.h"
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
std::vector<DsigReference*> allReferences(const DsigSignatureContext& context) {
    std::vector<DsigReference*> all;
    for (const auto& object : context.objects) {
        for (const auto& manifest : object->manifests) {
            for (const auto& reference : manifest->references) all.push_back(reference.get());
        }
    }
    for (const auto& reference : context.references) all.push_back(reference.get());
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

/// kNotSupported when a Reference covers a value that is written after its digest: it could never verify.
int checkOrderOfDigests(const DsigSignatureContext& context) {
    DsigDomDocument& document = *context.site.document;
    NodeSet digested;
    for (const DsigReference* reference : allReferences(context)) {
        if (keepsDigest(*reference, document)) continue;
        if (!hasTransform(*reference, kDsigEnveloped)) digested.insert(targetOf(*reference, document));
        if (overlaps(reference->node.digestValue, digested)) return kNotSupported;
    }
    return overlaps(context.site.signatureValue(), digested) ? kNotSupported : kOk;
}

int digestAll(const DsigSignatureContext& context) {
    QX_TRY(checkOrderOfDigests(context));
    QX_TRY(digestManifests(context));
    return dsigDigestReferences(context.references, context);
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

/// The first phase could not know the signer, so what it made of the KeyInfo no longer holds, nor does a
/// digest over such a digest.
int digestKeyInfoAnew(const DsigSignatureContext& context) {
    const DsigSite& site = context.site;
    NodeSet changed;
    const auto noteChange = [&](const xmlNode* element) {
        for (; element && element != site.signature; element = element->parent) changed.insert(element);
    };
    for (const xmlNode* keyInfo : site.parts(site.signature, "KeyInfo")) {
        for (const xmlNode* node = keyInfo; node; node = nextNode(node, keyInfo)) changed.insert(node);
    }
    for (DsigReference* reference : allReferences(context)) {
        if (hasLostTarget(*reference, *site.document)) return kNotFound;
        if (!changed.contains(targetOf(*reference, *site.document))) continue;
        QX_TRY(dsigDigestReference(*reference, context));
        noteChange(reference->node.digestValue);
    }
    return kOk;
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

int digestManifests(const DsigSignatureContext& context) {
    for (const auto& object : context.objects) {
        for (const auto& manifest : object->manifests)
            QX_TRY(dsigDigestReferences(manifest->references, context));
    }
    return kOk;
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
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAll(context));
    return signSignedInfo(context);
}

int dsigCalcTemplateDigest(DsigSignatureContext& context, const DocumentPtr& document) {
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestAll(context));
    return writeOutput(context);
}

int dsigSignDigestedTemplate(DsigSignatureContext& context, const DocumentPtr& document) {
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    if (writesKeyInfo) QX_TRY(digestKeyInfoAnew(context));
    return signSignedInfo(context);
}

int dsigGetCanonicalSignedInfo(DsigSignatureContext& context, const DocumentPtr& document, std::string& out) {
    QX_TRY(dsigLocateSignature(document, context));
    return canonicalSignedInfo(context, out);
}

int dsigSetSignatureValue(DsigSignatureContext& context, const DocumentPtr& document, std::string_view text) {
    QX_TRY(dsigLocateSignature(document, context));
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
    QX_TRY(digestAll(context));
    return signSignedInfo(context);
}

int dsigGetDocumentXml(const DsigDomDocument& document, std::string& out) {
    return dsigSerializeDocument(document, Signatures::kLeftOut, out);
}

}  // namespace vela
