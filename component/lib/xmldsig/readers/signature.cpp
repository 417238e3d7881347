#include "xmldsig/readers/signature.h"

#include <utility>

#include "xmldsig/model/grammar.h"
#include "xmldsig/writers/writers.h"

namespace vela {
namespace {

struct Match {
    xmlNode* signature = nullptr;
    xmlNode* element = nullptr;
};

/// An Id of the first name goes before one of the second. Only elements that `accepts` count.
Match findInSignatures(const DsigDomDocument& document, std::string_view id,
                       bool (*accepts)(const xmlNode*) = isElement) {
    for (const std::string_view name : kIdNames) {
        for (xmlNode* signature : document.signatures) {
            for (xmlNode* node = signature; node; node = nextNode(node, signature)) {
                if (accepts(node) && attributeOf(node, name) == id) return {signature, node};
            }
        }
    }
    return {};
}

int readMethods(const xmlNode* signedInfo, const DsigSite& site, DsigSignatureContext& context) {
    QX_TRY(readAlgorithm(site.part(signedInfo, "CanonicalizationMethod"), kCanonicalizationMethods,
                         kUnknownCanonicalization, context.canonicalization));
    return readAlgorithm(site.part(signedInfo, "SignatureMethod"), kSignatureMethods, kUnknownSignatureMethod,
                         context.signatureMethod);
}

/// What becomes of the Signature's KeyInfo.
enum class KeyInfoStep {
    kAsContext,  ///< The context's is written in its place, or else it is read.
    kLeft,       ///< Neither: a KeyInfo of the signer's will take its place later.
};

/// The Signature with the Id itself, the first of those the document lists or holds in them.
xmlNode* signatureWithId(const DsigDomDocument& document, std::string_view id) {
    return findInSignatures(document, id, isSignatureElement).element;
}

int parseSignature(const DsigSite& site, ReadMode mode, KeyInfoStep keyInfoStep,
                   DsigSignatureContext& context) {
    context.site = site;
    context.id = dsigGetIdAttribute(site.signature);
    // Our readers take the first part of a name and pass over the rest, where a verifier refuses.
    const bool isTemplate = mode == ReadMode::kTemplate;
    if (!followsGrammar(site.signature, isTemplate ? GrammarStage::kTemplate : GrammarStage::kComplete))
        return kXmlError;
    if (isTemplate) QX_TRY(dsigCheckSignatureElements(*site.document, site.signature));
    xmlNode* signedInfo = site.signedInfo();
    QX_TRY(readMethods(signedInfo, site, context));
    if (mode == ReadMode::kParse) QX_TRY(readText(site.signatureValue(), context.signatureValue));

    const auto addedReferences = std::exchange(context.references, {});
    QX_TRY(dsigReadReferences(signedInfo, site, mode, context.references));
    QX_TRY(dsigBuildReferences(addedReferences, signedInfo, site));
    QX_TRY(context.references.add(addedReferences.count(), addedReferences.array()));

    if (keyInfoStep == KeyInfoStep::kAsContext) {
        QX_TRY(context.keyInfo ? dsigBuildKeyInfo(*context.keyInfo, site)
                               : dsigReadKeyInfo(site, context.keyInfo));
    }

    const auto addedObjects = std::exchange(context.objects, {});
    QX_TRY(dsigReadObjects(site, context.objects));
    QX_TRY(dsigBuildObjects(addedObjects, site));
    QX_TRY(context.objects.add(addedObjects.count(), addedObjects.array()));
    return followsGrammar(site.signature) ? kOk : kXmlError;
}

}  // namespace

int dsigParseSignature(const DsigSite& site, ReadMode mode, DsigSignatureContext& context) {
    return parseSignature(site, mode, KeyInfoStep::kAsContext, context);
}

int dsigFindSignatureById(const DocumentPtr& document, std::string_view id, DsigSignatureContext& context) {
    xmlNode* signature = findInSignatures(*document, id).signature;
    return signature ? dsigParseSignature({document, signature}, ReadMode::kParse, context) : kNotFound;
}

int dsigLocateSignature(const DocumentPtr& document, DsigSignatureContext& context) {
    if (!context.id) return kBadArgument;
    xmlNode* signature = signatureWithId(*document, *context.id);
    return signature ? dsigParseSignature({document, signature}, ReadMode::kTemplate, context) : kNotFound;
}

int dsigReadTemplate(const DocumentPtr& document, DsigSignatureContext& context) {
    if (!context.id) return kBadArgument;
    xmlNode* signature = signatureWithId(*document, *context.id);
    if (!signature) return kNotFound;
    return parseSignature({document, signature}, ReadMode::kTemplate, KeyInfoStep::kLeft, context);
}

}  // namespace vela
