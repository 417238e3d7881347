#include "xmldsig/readers/signature.h"

#include <limits>
#include <span>
#include <utility>

#include "xmldsig/writers/writers.h"

namespace vela {
namespace {

struct Match {
    xmlNode* signature = nullptr;
    xmlNode* element = nullptr;
};

/// Any "Id" goes before any "id". Only elements that `accepts` count.
Match findInSignatures(const DsigDomDocument& document, std::string_view id,
                       bool (*accepts)(const xmlNode*) = isElement) {
    for (const char* name : {"Id", "id"}) {
        for (xmlNode* signature : document.signatures) {
            for (xmlNode* node = signature; node; node = nextNode(node, signature)) {
                if (accepts(node) && attributeOf(node, name) == id) return {signature, node};
            }
        }
    }
    return {};
}

/// A part of XML-Signature's content models, and how often it may stand there.
struct Part {
    std::string_view name;
    int fewest;
    int most;
};

constexpr int kAny = std::numeric_limits<int>::max();

constexpr Part kSignatureParts[] = {
    {"SignedInfo", 1, 1}, {"SignatureValue", 1, 1}, {"KeyInfo", 0, 1}, {"Object", 0, kAny}};
// References that the caller adds may join an empty list.
constexpr Part kSignedInfoParts[] = {
    {"CanonicalizationMethod", 1, 1}, {"SignatureMethod", 1, 1}, {"Reference", 0, kAny}};
constexpr Part kReferenceParts[] = {{"Transforms", 0, 1}, {"DigestMethod", 1, 1}, {"DigestValue", 1, 1}};

/// Whether the element's children are these parts in this order. A verifier refuses a Signature that has any
/// other, or one twice, while our readers would take the first and pass over the rest.
bool hasParts(const xmlNode* element, std::span<const Part> parts) {
    auto part = parts.begin();
    int count = 0;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child)) continue;
        if (namespaceOf(child) != kDsigNamespace) return false;
        for (; part != parts.end() && textOf(child->name) != part->name; ++part, count = 0) {
            if (count < part->fewest) return false;
        }
        if (part == parts.end() || ++count > part->most) return false;
    }
    for (; part != parts.end(); ++part, count = 0) {
        if (count < part->fewest) return false;
    }
    return true;
}

/// Once the Signature has its parts, `signedInfo` is the first of them.
bool isShapedAsSignature(const xmlNode* signature, const xmlNode* signedInfo) {
    if (!hasParts(signature, kSignatureParts) || !hasParts(signedInfo, kSignedInfoParts)) return false;
    for (const xmlNode* child = signedInfo->children; child; child = child->next) {
        if (isElement(child) && textOf(child->name) == "Reference" && !hasParts(child, kReferenceParts))
            return false;
    }
    return true;
}

int readMethods(const xmlNode* signedInfo, const DsigSite& site, DsigSignatureContext& context) {
    QX_TRY(readAlgorithm(site.part(signedInfo, "CanonicalizationMethod"), kCanonicalizationMethods,
                         kUnknownCanonicalization, context.canonicalization));
    return readAlgorithm(site.part(signedInfo, "SignatureMethod"), kSignatureMethods, kUnknownSignatureMethod,
                         context.signatureMethod);
}

}  // namespace

int dsigParseSignature(const DsigSite& site, ReadMode mode, DsigSignatureContext& context) {
    context.site = site;
    context.id = dsigGetIdAttribute(site.signature);
    xmlNode* signedInfo = site.signedInfo();
    if (!signedInfo || !isShapedAsSignature(site.signature, signedInfo)) return kXmlError;
    QX_TRY(readMethods(signedInfo, site, context));
    if (mode == ReadMode::kParse) QX_TRY(readText(site.signatureValue(), context.signatureValue));

    const auto addedReferences = std::exchange(context.references, {});
    QX_TRY(dsigReadReferences(signedInfo, site, mode, context.references));
    QX_TRY(dsigBuildReferences(addedReferences, signedInfo, site));
    QX_TRY(context.references.add(addedReferences.count(), addedReferences.array()));

    QX_TRY(context.keyInfo ? dsigBuildKeyInfo(*context.keyInfo, site)
                           : dsigReadKeyInfo(site, context.keyInfo));

    const auto addedObjects = std::exchange(context.objects, {});
    QX_TRY(dsigReadObjects(site, context.objects));
    QX_TRY(dsigBuildObjects(addedObjects, site));
    return context.objects.add(addedObjects.count(), addedObjects.array());
}

int dsigFindSignatureById(const DocumentPtr& document, std::string_view id, DsigSignatureContext& context) {
    xmlNode* signature = findInSignatures(*document, id).signature;
    return signature ? dsigParseSignature({document, signature}, ReadMode::kParse, context) : kNotFound;
}

int dsigLocateSignature(const DocumentPtr& document, DsigSignatureContext& context) {
    if (!context.id) return kBadArgument;
    xmlNode* signature = findInSignatures(*document, *context.id, isSignatureElement).element;
    return signature ? dsigParseSignature({document, signature}, ReadMode::kTemplate, context) : kNotFound;
}

}  // namespace vela
