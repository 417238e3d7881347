#include "xmldsig/documents/parser.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/uri.h>

#include <algorithm>

#include "support/code_page.h"
#include "xmldsig/documents/tree.h"
#include "xmldsig/model/codes.h"
#include "xmldsig/text/encoding.h"

namespace vela {
namespace {

// libxml2's own limits would refuse a 10 MB attachment, yet let nested entities grow to gigabytes. HUGE lifts
// them, and ours stand in their place. PEDANTIC has it report every relative namespace name.
constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC |
                         XML_PARSE_HUGE | XML_PARSE_PEDANTIC | XML_PARSE_COMPACT;

constexpr int kDeepestElement = 256;
constexpr int kDeepestEntity = 16;

// The DTD may add this much to a document, and so many times the document's size.
constexpr std::int64_t kFreeGrowth = 1 << 20;
constexpr std::int64_t kGrowthFactor = 2;
/// What each addition counts beyond its length, so that empty ones are not free.
constexpr std::int64_t kCostOfAddition = 8;

/// In the parser's list of attributes: name, prefix, namespace, start of the value, end of the value.
constexpr int kAttributeFields = 5;

struct ParseState {
    std::int64_t allowance;
    bool refused = false;
    bool hasRelativeNamespace = false;

    bool afford(std::int64_t length) { return (allowance -= length + kCostOfAddition) >= 0; }
};

xmlParserCtxt& parserOf(void* context) {
    return *static_cast<xmlParserCtxt*>(context);
}

ParseState& stateOf(void* context) {
    return *static_cast<ParseState*>(parserOf(context)._private);
}

std::nullptr_t refuse(void* context) {
    stateOf(context).refused = true;
    // While it takes the text for well-formed, the parser would look a refused entity up by itself.
    parserOf(context).wellFormed = 0;
    parserOf(context).disableSAX = 1;
    return nullptr;
}

/// Pays for the entity's whole expansion: the parser copies what it has expanded once without asking again.
bool affordEntity(xmlParserCtxt& parser, const xmlEntity& entity, int depth) {
    if (depth > kDeepestEntity || !stateOf(&parser).afford(entity.length)) return false;
    const std::string_view text = textOf(entity.content);
    for (auto at = text.find('&'); at != text.npos;) {
        const auto end = std::min(text.find_first_of("&;", at + 1), text.size());
        const xmlChar* name =
            xmlDictExists(parser.dict, entity.content + at + 1, static_cast<int>(end - at - 1));
        const xmlEntity* inner = name ? xmlGetDocEntity(parser.myDoc, name) : nullptr;
        if (inner && inner->etype == XML_INTERNAL_GENERAL_ENTITY &&
            !affordEntity(parser, *inner, depth + 1)) {
            return false;
        }
        at = text.find('&', end);
    }
    return true;
}

xmlEntity* getEntity(void* context, const xmlChar* name) {
    xmlEntity* entity = xmlSAX2GetEntity(context, name);
    if (entity && entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return entity;
    const bool isInternal = entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY;
    if (!isInternal || stateOf(context).refused) return refuse(context);
    return affordEntity(parserOf(context), *entity, 1) ? entity : refuse(context);
}

xmlEntity* getParameterEntity(void* context, const xmlChar* name) {
    xmlEntity* entity = xmlSAX2GetParameterEntity(context, name);
    const bool isInternal = entity && entity->etype == XML_INTERNAL_PARAMETER_ENTITY;
    if (!isInternal || parserOf(context).inputNr > kDeepestEntity) return refuse(context);
    return stateOf(context).afford(entity->length) ? entity : refuse(context);
}

/// Whether the parser takes the declaration where an element spells it out.
bool isSoundNamespace(ParseState& state, const xmlChar* prefix, const xmlChar* name) {
    const std::string_view space = textOf(name);
    const bool isXmlNamespace = xmlStrEqual(name, XML_XML_NAMESPACE);
    if (textOf(prefix) == "xml") return isXmlNamespace;
    if (isXmlNamespace || textOf(prefix) == "xmlns" || space == "http://www.w3.org/2000/xmlns/") return false;
    if (space.empty()) return !prefix;
    const Owned<xmlURI, xmlFreeURI> uri{xmlParseURI(reinterpret_cast<const char*>(name))};
    if (uri && !uri->scheme) state.hasRelativeNamespace = true;
    return uri != nullptr;
}

void startElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                  const xmlChar** attributes) {
    // The parser checks the names and the namespace names that an element spells out, and not those that the
    // DTD gives it. The output spells out those too, and must load again.
    ParseState& state = stateOf(context);
    bool allowed = parserOf(context).nameNr < kDeepestElement;
    for (int i = attributeCount - defaultedCount; i < attributeCount; ++i) {
        const xmlChar** end = attributes + (i + 1) * kAttributeFields;
        allowed = allowed && state.afford(end[-1] - end[-2]);
        // Such as "xml:", whose prefix is always bound.
        if (xmlValidateNCName(attributes[i * kAttributeFields], 0) != 0) parserOf(context).nsWellFormed = 0;
    }
    // The parser does not tell which of these came from the DTD.
    for (int i = 0; i < namespaceCount; ++i) {
        allowed = allowed && state.afford(xmlStrlen(namespaces[2 * i + 1]));
        if (!isSoundNamespace(state, namespaces[2 * i], namespaces[2 * i + 1]))
            parserOf(context).nsWellFormed = 0;
    }
    if (!allowed) {
        refuse(context);
        return xmlStopParser(&parserOf(context));
    }
    xmlSAX2StartElementNs(context, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

void noteError(void* context, xmlError* error) {
    if (error->code == XML_WAR_NS_URI_RELATIVE) stateOf(context).hasRelativeNamespace = true;
}

void installHandlers(xmlParserCtxt& parser) {
    // A new parser starts from the process's defaults, which are the host's to set.
    parser.options = 0;
    parser.sax->ignorableWhitespace = parser.sax->characters;

    parser.sax->externalSubset = nullptr;
    parser.sax->getEntity = getEntity;
    parser.sax->getParameterEntity = getParameterEntity;
    parser.sax->startElementNs = startElement;
    parser.sax->serror = noteError;
}

/// Elements that come from an entity pass the parser's check of depth, and lose a namespace that is declared
/// outside the entity.
bool isExpandedSoundly(const xmlNode* element, int depth) {
    if (depth > kDeepestElement) return false;
    for (const xmlNs* declared = element->nsDef; declared; declared = declared->next) {
        if (!declared->href) return false;
    }
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (textOf(attribute->name).find(':') != std::string_view::npos) return false;
    }
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (isElement(child) && !isExpandedSoundly(child, depth + 1)) return false;
    }
    return true;
}

}  // namespace

int parseXml(std::string_view text, ParsedXml& out) {
    // A NUL would end the text early, or have the parser take it for UTF-16.
    if (text.empty() || text.find('\0') != text.npos) return kXmlError;
    const int length = lengthOf(text);
    ParseState state{kFreeGrowth + kGrowthFactor * length};
    const Owned<xmlParserCtxt, xmlFreeParserCtxt> parser{allocated(xmlNewParserCtxt())};
    parser->_private = &state;
    installHandlers(*parser);

    XmlDocPtr tree{xmlCtxtReadMemory(parser.get(), text.data(), length, nullptr, nullptr, kOptions)};
    if (parser->errNo == XML_ERR_NO_MEMORY) return kOutOfMemory;
    if (!tree || state.refused || parser->disableSAX || !parser->nsWellFormed) return kXmlError;
    const xmlNode* root = xmlDocGetRootElement(tree.get());
    if (!root || (tree->intSubset && !isExpandedSoundly(root, 1))) return kXmlError;
    out = {std::move(tree), state.hasRelativeNamespace};
    return kOk;
}

int dsigLoadXmlA(std::string_view text, ParsedXml& out) {
    const auto utf8 = toUtf8(kCodePageAnsi, text);
    return utf8 ? parseXml(*utf8, out) : kXmlError;
}

int dsigLoadXmlW(std::u16string_view text, ParsedXml& out) {
    const auto utf8 = fromWideExactly(kCodePageUtf8, text);
    return utf8 ? parseXml(*utf8, out) : kXmlError;
}

}  // namespace vela
