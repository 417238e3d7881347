/*
 * Builds and edits the elements of a Signature in its libxml2 tree. New elements come from
 * appendPart, and the functions that add a method or a text part call it before filling in the
 * rest. Attribute values and text pass through toXmlText, so they enter the tree as UTF-8 that XML
 * allows. Whenever elements are added or removed, the document is told through elementsChanged,
 * and nodes taken out are handed to its `removed` list.
 */
#include "xmldsig/writers/element.h"

#include <libxml/valid.h>

#include <algorithm>

#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

// Nothing for bytes that are invalid in the code page, and for characters that XML 1.0 forbids:
// controls other than tab, CR and LF, and U+FFFE and U+FFFF. The callers turn that into kXmlError.
OptionalText toXmlText(unsigned codePage, std::string_view text) {
    OptionalText utf8 = toUtf8(codePage, text);
    if (!utf8) return std::nullopt;
    const auto isControl = [](char c) {
        // Without the cast, a platform with signed char would take every UTF-8 byte from 0x80 up
        // for a control, since it would be negative.
        return static_cast<std::uint8_t>(c) < ' ' && kXmlBlanks.find(c) == kXmlBlanks.npos;
    };
    const bool forbidden = std::ranges::any_of(*utf8, isControl) || utf8->find("\uFFFE") != utf8->npos ||
                           utf8->find("\uFFFF") != utf8->npos;
    return forbidden ? std::nullopt : utf8;
}

/// Whoever parses the output will give a new element the defaults that the DTD has for its name.
void applyDefaults(xmlNode* element) {
    const xmlElement* declared =
        xmlGetDtdQElementDesc(element->doc->intSubset, element->name, prefixOf(element));
    for (const xmlAttribute* each = declared ? declared->attributes : nullptr; each; each = each->nexth) {
        // Attributes without a default have nothing to add, and namespace declarations (`xmlns` or
        // `xmlns:...`) are not set as attributes.
        if (!each->defaultValue || textOf(each->prefix ? each->prefix : each->name) == "xmlns") continue;
        xmlNs* space = each->prefix ? xmlSearchNs(element->doc, element, each->prefix) : nullptr;
        allocated(xmlSetNsProp(element, space, each->name, each->defaultValue));
    }
}

/// Keeps the unprefixed names under an element that came from elsewhere out of the default namespace here.
void shieldFromDefaultNamespace(xmlNode* element) {
    const xmlNs* inForce = xmlSearchNs(element->doc, element, nullptr);
    // Acts only if the default namespace is inherited, that is, the parent sees the same
    // declaration, and is not empty. A `<b/>` put under an element with `xmlns="urn:a"` becomes
    // `<b xmlns="">`; one that declares its own default is left alone.
    if (inForce && inForce == xmlSearchNs(element->doc, element->parent, nullptr) && *inForce->href) {
        allocated(xmlNewNs(element, asXml(""), nullptr));
    }
}

}  // namespace

xmlNode* appendPart(const DsigSite& site, xmlNode* parent, const char* name) {
    site.document->elementsChanged();
    xmlNode* element =
        xmlAddChild(parent, allocated(xmlNewDocNode(parent->doc, nullptr, asXml(name), nullptr)));
    if (const xmlNs* space = site.signature->ns) {
        bindNamespace(element, space->prefix, space->href);
    } else {
        shieldFromDefaultNamespace(element);
    }
    // Needs the element in the tree, because prefixes are looked up through its ancestors. It also
    // comes before callers set attributes, so that an explicit value replaces the default.
    applyDefaults(element);
    return element;
}

int appendMethod(const DsigSite& site, xmlNode* parent, const char* name, Identifiers table, int code,
                 int unknown) {
    // Looked up before anything is appended, so an unknown code leaves the tree as it was.
    const char* identifier = identifierOf(table, code);
    return identifier ? setAttribute(appendPart(site, parent, name), "Algorithm", identifier) : unknown;
}

int appendTextPart(const DsigSite& site, xmlNode* parent, const char* name, const OptionalText& text) {
    // The element is added even when there is no text; it then stays empty.
    xmlNode* element = appendPart(site, parent, name);
    return text ? setText(*site.document, element, *text) : kOk;
}

void bindNamespace(xmlNode* element, const xmlChar* prefix, const xmlChar* name) {
    xmlNs* inForce = xmlSearchNs(element->doc, element, prefix);
    // The prefix may be bound to another name nearer by. Then the element gets a declaration of
    // its own instead of reusing that one.
    const bool fits = inForce && xmlStrEqual(inForce->href, name);
    xmlSetNs(element, fits ? inForce : allocated(xmlNewNs(element, name, prefix)));
}

int setAttribute(xmlNode* element, const char* name, const OptionalText& value, unsigned codePage) {
    if (!value) return kOk;
    const OptionalText utf8 = toXmlText(codePage, *value);
    if (!utf8) return kXmlError;
    // The attribute and the text node holding its value are separate allocations, so both are
    // checked.
    allocated(allocated(xmlSetNsProp(element, nullptr, asXml(name), asXml(utf8->c_str())))->children);
    return kOk;
}

int setIdentifier(xmlNode* element, const char* name, Identifiers table, int code, int unknown) {
    const char* identifier = identifierOf(table, code);
    return identifier ? setAttribute(element, name, identifier) : unknown;
}

void removeChildren(DsigDomDocument& document, xmlNode* element) {
    while (xmlNode* child = element->children) {
        if (isElement(child)) document.elementsChanged();
        xmlUnlinkNode(child);
        // The node is kept by the document instead of being freed here, so pointers to it do not
        // dangle while the list holds it.
        document.removed.push_back(XmlNodePtr{child});
    }
}

int setText(DsigDomDocument& document, xmlNode* element, std::string_view text) {
    // Converted before the old children go, so refused text leaves the element unchanged.
    const OptionalText utf8 = toXmlText(kCodePageAnsi, text);
    if (!element || !utf8) return kXmlError;
    removeChildren(document, element);
    if (utf8->empty()) return kOk;
    allocated(xmlAddChild(element, allocated(xmlNewDocText(element->doc, asXml(utf8->c_str()))))->content);
    return kOk;
}

int setContent(DsigDomDocument& document, xmlNode* element, const OptionalText& content) {
    if (!content) return kOk;
    ParsedXml xml;
    const int parsed = dsigLoadXmlA(*content, xml);
    // Content that does not parse, such as "a < b", is taken as plain text and replaces the
    // children; content that parses is added after them.
    if (parsed == kXmlError) return setText(document, element, *content);
    QX_TRY(parsed);
    if (xml.hasRelativeNamespace) document.xml.hasRelativeNamespace = true;
    document.elementsChanged();
    // A deep copy made for the target document, since the parsed tree goes away with `xml`.
    xmlNode* copy = allocated(xmlDocCopyNode(xmlDocGetRootElement(xml.tree.get()), element->doc, 1));
    // Linked first, because the shield compares with what the parent has in force.
    shieldFromDefaultNamespace(xmlAddChild(element, copy));
    return kOk;
}

}  // namespace vela
