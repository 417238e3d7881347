/*
 * Turns the elements of a parsed Signature into the handles of the model. References, KeyInfo and
 * Objects each have an entry function that descends the tree through the site; at each level
 * readEach allocates a handle, has it filled and adds it to a list of the parent, so the handles
 * nest as the elements do. Identifiers become codes through the tables, and most texts are
 * converted to the ANSI code page on the way. The first error stops the reading and is passed up.
 */
#include "xmldsig/readers/readers.h"

#include "support/base64.h"
#include "xmldsig/text/encoding.h"

namespace vela {
namespace {

/// Makes a handle for each part of this name, and has `read(element, handle)` fill it.
template <class T, class Read>
int readEach(const xmlNode* parent, const DsigSite& site, std::string_view name, HandleList<T>& out,
             Read read) {
    for (const xmlNode* element : site.parts(parent, name)) {
        auto handle = dsigAllocHandle<T>();
        // The handle is filled before it is added, so one that fails is released here and never
        // enters the list. Those added earlier stay in `out`.
        QX_TRY(read(element, *handle));
        out.add(std::move(handle));
    }
    return kOk;
}

// The caller picks the error: an unknown digest method gives kUnknownDigestMethod, an unknown
// transform kNotSupported. `out` then keeps its value.
int readCode(std::string_view identifier, Identifiers table, int unknown, int& out) {
    const auto code = codeOf(table, identifier);
    if (!code) return unknown;
    out = *code;
    return kOk;
}

/// Leaves `out` alone when the element has no Type.
int readType(const xmlNode* element, Identifiers table, int& out) {
    const auto type = attributeOf(element, "Type");
    // A Type that is present must be in the table: on a Reference, any URI but those of Manifest
    // and Object gives kNotSupported.
    return type ? readCode(*type, table, kNotSupported, out) : kOk;
}

OptionalText ansiAttributeOf(const xmlNode* element, std::string_view name) {
    const auto value = attributeOf(element, name);
    // Keeps a missing attribute apart from an empty one. Target depends on this: an empty Target
    // is accepted, and a SignatureProperty without one is kXmlError.
    return value ? OptionalText{toAnsi(*value)} : std::nullopt;
}

int dsigReadTransforms(const xmlNode* parent, const DsigSite& site, HandleList<DsigTransform>& out) {
    const xmlNode* list = site.part(parent, "Transforms");
    if (!list) return kOk;
    return readEach(list, site, "Transform", out, [](const xmlNode* element, DsigTransform& transform) {
        // The algorithm comes first, as takesParameter is asked of the transform being filled.
        // When it takes none, the content of the element is ignored.
        QX_TRY(readAlgorithm(element, kTransforms, kNotSupported, transform.algorithm));
        return transform.takesParameter() ? readText(element, transform.parameter) : kOk;
    });
}

// The content of a KeyInfo.

int dsigReadKeyNames(const xmlNode* parent, const DsigSite& site, HandleList<DsigKeyName>& out) {
    return readEach(parent, site, "KeyName", out, [](const xmlNode* element, DsigKeyName& keyName) {
        return readText(element, keyName.name);
    });
}

int dsigReadRsaKeyValues(const xmlNode* parent, const DsigSite& site, HandleList<DsigRsaKeyValue>& out) {
    return readEach(parent, site, "RSAKeyValue", out, [&](const xmlNode* element, DsigRsaKeyValue& rsa) {
        // Both parts are required, since readText turns an absent element into kXmlError.
        QX_TRY(readText(site.part(element, "Modulus"), rsa.modulus));
        return readText(site.part(element, "Exponent"), rsa.exponent);
    });
}

int dsigReadKeyValues(const xmlNode* parent, const DsigSite& site, HandleList<DsigKeyValue>& out) {
    return readEach(parent, site, "KeyValue", out, [&](const xmlNode* element, DsigKeyValue& keyValue) {
        // A KeyValue without an RSAKeyValue is no error; it becomes a handle with an empty list.
        return dsigReadRsaKeyValues(element, site, keyValue.rsaKeyValues);
    });
}

int dsigReadRetrievalMethods(const xmlNode* parent, const DsigSite& site,
                             HandleList<DsigRetrievalMethod>& out) {
    return readEach(parent, site, "RetrievalMethod", out, [&](const xmlNode* element, auto& method) {
        method.uri = ansiAttributeOf(element, "URI");
        QX_TRY(readType(element, kRetrievalTypes, method.type));
        return dsigReadTransforms(element, site, method.transforms);
    });
}

int dsigReadX509IssuerSerials(const xmlNode* parent, const DsigSite& site,
                              HandleList<DsigX509IssuerSerial>& out) {
    return readEach(parent, site, "X509IssuerSerial", out, [&](const xmlNode* element, auto& pair) {
        QX_TRY(readText(site.part(element, "X509IssuerName"), pair.issuerName));
        return readText(site.part(element, "X509SerialNumber"), pair.serialNumber);
    });
}

/// Kind by kind, whatever their order in the document.
int dsigReadX509Items(const xmlNode* parent, const DsigSite& site, HandleList<DsigX509Item>& out) {
    // Each pass picks out one element name, so a certificate followed by an SKI comes out as the
    // SKI, then the certificate.
    for (const Identifier& kind : kX509Items) {
        const auto read = [&](const xmlNode* element, DsigX509Item& item) {
            item.kind = kind.code;
            // The decoded bytes are only tested and then dropped; the handle keeps the text.
            if (isBase64X509Item(kind.code) && !base64Decode(contentOf(element), Base64Reading::kStrict))
                return kXmlError;
            return readText(element, item.text);
        };
        QX_TRY(readEach(parent, site, kind.text, out, read));
    }
    return kOk;
}

int dsigReadX509Data(const xmlNode* parent, const DsigSite& site, HandleList<DsigX509Data>& out) {
    return readEach(parent, site, "X509Data", out, [&](const xmlNode* element, DsigX509Data& data) {
        QX_TRY(dsigReadX509IssuerSerials(element, site, data.issuerSerials));
        return dsigReadX509Items(element, site, data.items);
    });
}

// The content of an Object.

int dsigReadSignatureProperty(const xmlNode* parent, const DsigSite& site,
                              HandleList<DsigSignatureProperty>& out) {
    return readEach(parent, site, "SignatureProperty", out, [](const xmlNode* element, auto& property) {
        property.id = dsigGetIdAttribute(element);
        property.target = ansiAttributeOf(element, "Target");
        return property.target ? readText(element, property.content) : kXmlError;
    });
}

int dsigReadSignatureProperties(const xmlNode* parent, const DsigSite& site,
                                HandleList<DsigSignatureProperties>& out) {
    return readEach(parent, site, "SignatureProperties", out, [&](const xmlNode* element, auto& properties) {
        properties.id = dsigGetIdAttribute(element);
        return dsigReadSignatureProperty(element, site, properties.properties);
    });
}

int dsigReadManifests(const xmlNode* parent, const DsigSite& site, HandleList<DsigManifest>& out) {
    return readEach(parent, site, "Manifest", out, [&](const xmlNode* element, DsigManifest& manifest) {
        manifest.id = dsigGetIdAttribute(element);
        // The mode is fixed here, so a Reference in a Manifest always needs a DigestValue.
        return dsigReadReferences(element, site, ReadMode::kParse, manifest.references);
    });
}

// Looks at direct children only, and passes over CDATA sections, which have a node type of their
// own in libxml2. Gives NULL when there is no text node.
const xmlNode* firstTextChild(const xmlNode* element) {
    const xmlNode* child = element->children;
    while (child && child->type != XML_TEXT_NODE) child = child->next;
    return child;
}

}  // namespace

int readAlgorithm(const xmlNode* element, Identifiers table, int unknown, int& out) {
    // A missing element counts like a missing Algorithm, so callers can pass the result of
    // site.part unchecked.
    const auto algorithm = element ? attributeOf(element, "Algorithm") : std::nullopt;
    return algorithm ? readCode(*algorithm, table, unknown, out) : kXmlError;
}

int readText(const xmlNode* element, OptionalText& out) {
    if (!element) return kXmlError;
    out = toAnsi(contentOf(element));
    return kOk;
}

int dsigReadReferences(const xmlNode* parent, const DsigSite& site, ReadMode mode,
                       HandleList<DsigReference>& out) {
    return readEach(parent, site, "Reference", out, [&](const xmlNode* element, DsigReference& reference) {
        reference.id = dsigGetIdAttribute(element);
        // Kept as it is, whereas the URI of a RetrievalMethod goes through toAnsi.
        reference.uri = attributeOf(element, "URI");
        QX_TRY(readType(element, kReferenceTypes, reference.type));
        QX_TRY(readAlgorithm(site.part(element, "DigestMethod"), kDigestMethods, kUnknownDigestMethod,
                             reference.digestMethod));
        // The DigestValue element is recorded in either mode, but its text is required and copied
        // only under kParse. In another mode the recorded node may be NULL.
        reference.node = {site, site.part(element, "DigestValue")};
        if (mode == ReadMode::kParse) QX_TRY(readText(reference.node.digestValue, reference.digestValue));
        return dsigReadTransforms(element, site, reference.transforms);
    });
}

int dsigReadKeyInfo(const DsigSite& site, Counted<DsigKeyInfo>& out) {
    const xmlNode* element = site.part(site.signature, "KeyInfo");
    // A Signature without a KeyInfo gives kOk and leaves `out` untouched, so callers have to test
    // `out` as well as the result.
    if (!element) return kOk;
    auto keyInfo = dsigAllocHandle<DsigKeyInfo>();
    keyInfo->id = dsigGetIdAttribute(element);
    QX_TRY(dsigReadKeyNames(element, site, keyInfo->keyNames));
    QX_TRY(dsigReadKeyValues(element, site, keyInfo->keyValues));
    QX_TRY(dsigReadRetrievalMethods(element, site, keyInfo->retrievalMethods));
    QX_TRY(dsigReadX509Data(element, site, keyInfo->x509Data));
    // Handed over only when all parts are read; a failure before this releases the partial KeyInfo
    // and leaves `out` as it was.
    out = std::move(keyInfo);
    return kOk;
}

int dsigReadObjects(const DsigSite& site, HandleList<DsigObject>& out) {
    return readEach(site.signature, site, "Object", out, [&](const xmlNode* element, DsigObject& object) {
        object.id = dsigGetIdAttribute(element);
        const xmlNode* text = firstTextChild(element);
        // Only an Object with an Id gets its content. An Object that holds the text abc, an
        // element and the text def gives abc; one without a text node of its own gives the content
        // of the whole element.
        if (object.id) QX_TRY(readText(text ? text : element, object.content));
        QX_TRY(dsigReadSignatureProperties(element, site, object.properties));
        return dsigReadManifests(element, site, object.manifests);
    });
}

}  // namespace vela
