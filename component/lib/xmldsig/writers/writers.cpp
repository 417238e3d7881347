/*
 * Turns the handles of a Signature into libxml2 elements, by appending, so that apart from KeyInfo
 * the order of calls is the order in the document. For a new Signature dsigBuildSignature comes
 * first, since it fills the DsigSite that the other builders take. References go under whatever
 * parent the caller names, such as a Manifest, while KeyInfo and Objects go into the site's own
 * Signature. No digest or signature is computed here: DigestValue and SignatureValue are left
 * empty, and a Reference handle keeps its DigestValue node for a later step to fill.
 */
#include "xmldsig/writers/writers.h"

#include "support/base64.h"
#include "xmldsig/writers/element.h"

namespace vela {
namespace {

// Used for the Signature element of appendSignature alone; the parts below it take their prefix
// from the site.
constexpr char kOwnPrefix[] = "ds";

/// Whether the code stands for something, or for nothing at all: a Type that is to be left out.
bool isKnown(Identifiers table, int code, int none) {
    return code == none || identifierOf(table, code);
}

// Children are appended in the order that the XML-Signature schema demands: Transforms,
// DigestMethod, DigestValue. Swapping two of these steps would write an invalid Reference.
int buildReference(DsigReference& reference, xmlNode* element, const DsigSite& site) {
    QX_TRY(setAttribute(element, "Id", reference.id));
    QX_TRY(setAttribute(element, "URI", reference.uri));
    if (reference.type != kDsigUntyped) {
        QX_TRY(setIdentifier(element, "Type", kReferenceTypes, reference.type, kNotSupported));
    }
    QX_TRY(dsigBuildTransforms(reference.transforms, element, site));
    QX_TRY(
        appendMethod(site, element, "DigestMethod", kDigestMethods, reference.digestMethod, kNotSupported));
    // The place kept is the empty DigestValue itself, not the Reference element around it.
    reference.node = {site, appendPart(site, element, "DigestValue")};
    return kOk;
}

// Without a text there is no element at all, rather than an empty one.
int appendIfPresent(const DsigSite& site, xmlNode* parent, const char* name, const OptionalText& text) {
    return text ? appendTextPart(site, parent, name, text) : kOk;
}

int buildKeyValue(const DsigKeyValue& keyValue, xmlNode* element, const DsigSite& site) {
    for (const auto& rsa : keyValue.rsaKeyValues) {
        xmlNode* rsaElement = appendPart(site, element, "RSAKeyValue");
        QX_TRY(appendIfPresent(site, rsaElement, "Modulus", rsa->modulus));
        QX_TRY(appendIfPresent(site, rsaElement, "Exponent", rsa->exponent));
    }
    return kOk;
}

int buildRetrievalMethod(const DsigRetrievalMethod& method, xmlNode* element, const DsigSite& site) {
    // This URI is read as ANSI, whereas the URI of a Reference goes by setAttribute's default,
    // UTF-8.
    QX_TRY(setAttribute(element, "URI", method.uri, kCodePageAnsi));
    if (method.type != kDsigRetrieveUntyped) {
        QX_TRY(setIdentifier(element, "Type", kRetrievalTypes, method.type, kNotSupported));
    }
    return dsigBuildTransforms(method.transforms, element, site);
}

// All issuer and serial pairs come before all other items; order is kept within each of the two
// lists, not between them.
int buildX509Data(const DsigX509Data& data, xmlNode* element, const DsigSite& site) {
    for (const auto& pair : data.issuerSerials) {
        xmlNode* pairElement = appendPart(site, element, "X509IssuerSerial");
        QX_TRY(appendIfPresent(site, pairElement, "X509IssuerName", pair->issuerName));
        QX_TRY(appendIfPresent(site, pairElement, "X509SerialNumber", pair->serialNumber));
    }
    for (const auto& item : data.items) {
        const char* name = identifierOf(kX509Items, item->kind);
        // The decoded bytes are thrown away: this only tests the text, which is then written as
        // the caller gave it. An item without a text skips the test.
        if (name && isBase64X509Item(item->kind) && item->text &&
            !base64Decode(*item->text, Base64Reading::kStrict))
            return kXmlError;
        // A kind that the table lacks has a null name and ends here, before an element is made for
        // it.
        QX_TRY(name ? appendTextPart(site, element, name, item->text) : kNotSupported);
    }
    return kOk;
}

// Returns the one element that dsigBuildKeyInfo is to fill. With several KeyInfo elements, all are
// emptied and the first is reused where it stands; the others stay in the document without
// children.
xmlNode* emptyKeyInfo(const DsigSite& site) {
    site.document->elementsChanged();
    const auto present = site.parts(site.signature, "KeyInfo");
    for (xmlNode* each : present) removeChildren(*site.document, each);
    if (!present.empty()) return present.front();
    xmlNode* element = appendPart(site, site.signature, "KeyInfo");
    // appendPart has put the element last, perhaps behind Objects, but the schema wants KeyInfo
    // right after SignatureValue. xmlAddNextSibling unlinks it before inserting it, so SignedInfo,
    // SignatureValue, Object, KeyInfo becomes SignedInfo, SignatureValue, KeyInfo, Object. Without
    // a SignatureValue it stays last.
    if (xmlNode* signatureValue = site.signatureValue()) xmlAddNextSibling(signatureValue, element);
    return element;
}

int buildProperties(const DsigSignatureProperties& properties, xmlNode* element, const DsigSite& site) {
    QX_TRY(setAttribute(element, "Id", properties.id));
    for (const auto& property : properties.properties) {
        xmlNode* child = appendPart(site, element, "SignatureProperty");
        QX_TRY(setAttribute(child, "Id", property->id));
        QX_TRY(setAttribute(child, "Target", property->target, kCodePageAnsi));
        QX_TRY(setContent(*site.document, child, property->content));
    }
    return kOk;
}

int buildObject(const DsigObject& object, xmlNode* element, const DsigSite& site) {
    QX_TRY(setAttribute(element, "Id", object.id));
    // Content goes in while the element is still new, and before the handle's own Manifests, which
    // the test below would otherwise find and refuse.
    QX_TRY(setContent(*site.document, element, object.content));
    // Only the Manifests of the handle are digested; one that the content holds would be signed empty.
    if (site.part(element, "Manifest")) return kXmlError;
    for (const auto& manifest : object.manifests) {
        xmlNode* child = appendPart(site, element, "Manifest");
        QX_TRY(setAttribute(child, "Id", manifest->id));
        // References of a Manifest take the same path as those of SignedInfo, so they too remember
        // their DigestValue nodes.
        QX_TRY(dsigBuildReferences(manifest->references, child, site));
    }
    for (const auto& properties : object.properties) {
        QX_TRY(buildProperties(*properties, appendPart(site, element, "SignatureProperties"), site));
    }
    return kOk;
}

xmlNode* appendSignature(DsigDomDocument& document) {
    xmlDoc* tree = document.xml.tree.get();
    xmlNode* signature = allocated(xmlNewDocNode(tree, nullptr, asXml("Signature"), nullptr));
    if (xmlNode* root = document.root()) {
        xmlAddChild(root, signature);
    } else {
        xmlDocSetRootElement(tree, signature);
    }
    // Done after the element is linked into the tree, because only then can a declaration that is
    // in force on an ancestor be seen and used again.
    bindNamespace(signature, asXml(kOwnPrefix), asXml(kDsigNamespace));
    // The search has to follow both linking and naming: before that, the new element could not be
    // found as a Signature in its namespace.
    dsigFindSignatureElements(document);
    return signature;
}

}  // namespace

int dsigBuildSignature(const OptionalText& id, std::optional<std::string_view> documentText,
                       int canonicalization, int signatureMethod, DsigSite& out) {
    if (documentText) {
        QX_TRY(dsigLoadSignatureXml(*documentText, out.document, kUnconvertibleText));
    } else {
        out.document = dsigNewDomDocument();
    }
    // Every later step needs both halves of the site, so the document is set above and the
    // Signature here, before anything is appended.
    out.signature = appendSignature(*out.document);
    QX_TRY(setAttribute(out.signature, "Id", id));
    xmlNode* signedInfo = appendPart(out, out.signature, "SignedInfo");
    QX_TRY(appendMethod(out, signedInfo, "CanonicalizationMethod", kCanonicalizationMethods, canonicalization,
                        kNotSupported));
    QX_TRY(appendMethod(out, signedInfo, "SignatureMethod", kSignatureMethods, signatureMethod,
                        kUnknownSignatureMethod));
    // Comes after SignedInfo, as the schema asks, and gives dsigBuildKeyInfo its anchor.
    // References can still be added, since they go inside SignedInfo, behind the two methods.
    appendPart(out, out.signature, "SignatureValue");
    return kOk;
}

int dsigBuildReferences(const HandleList<DsigReference>& references, xmlNode* parent, const DsigSite& site) {
    for (const auto& reference : references) {
        // Tested before the element is appended, so a Reference of unknown type leaves no empty
        // element behind; those before it in the list remain.
        if (!isKnown(kReferenceTypes, reference->type, kDsigUntyped)) return kNotSupported;
        QX_TRY(buildReference(*reference, appendPart(site, parent, "Reference"), site));
    }
    return kOk;
}

int dsigBuildTransforms(const HandleList<DsigTransform>& transforms, xmlNode* parent, const DsigSite& site) {
    // The schema requires at least one Transform in a Transforms element, so an empty list must
    // not write one.
    if (transforms.empty()) return kOk;
    xmlNode* list = appendPart(site, parent, "Transforms");
    for (const auto& transform : transforms) {
        QX_TRY(appendMethod(site, list, "Transform", kTransforms, transform->algorithm, kNotSupported));
        // appendMethod returns a code and not the node, but what it has just appended is the last
        // child of the list. A parameter on a Transform that takes none is ignored.
        if (transform->takesParameter()) QX_TRY(setContent(*site.document, list->last, transform->parameter));
    }
    return kOk;
}

int dsigBuildKeyInfo(const DsigKeyInfo& keyInfo, const DsigSite& site) {
    // The old content is gone from here on, even if a later step fails.
    xmlNode* element = emptyKeyInfo(site);
    QX_TRY(setAttribute(element, "Id", keyInfo.id));
    for (const auto& keyName : keyInfo.keyNames)
        QX_TRY(appendTextPart(site, element, "KeyName", keyName->name));
    for (const auto& keyValue : keyInfo.keyValues) {
        QX_TRY(buildKeyValue(*keyValue, appendPart(site, element, "KeyValue"), site));
    }
    for (const auto& method : keyInfo.retrievalMethods) {
        if (!isKnown(kRetrievalTypes, method->type, kDsigRetrieveUntyped)) return kNotSupported;
        QX_TRY(buildRetrievalMethod(*method, appendPart(site, element, "RetrievalMethod"), site));
    }
    for (const auto& data : keyInfo.x509Data) {
        QX_TRY(buildX509Data(*data, appendPart(site, element, "X509Data"), site));
    }
    return kOk;
}

int dsigBuildObjects(const HandleList<DsigObject>& objects, const DsigSite& site) {
    for (const auto& object : objects) {
        QX_TRY(buildObject(*object, appendPart(site, site.signature, "Object"), site));
    }
    return kOk;
}

}  // namespace vela
