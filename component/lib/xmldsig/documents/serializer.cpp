#include "xmldsig/documents/serializer.h"

#include <array>

#include "xmldsig/model/codes.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

/// For each byte, what is written in its place; NULL for the byte itself.
using Escapes = std::array<const char*, 256>;

constexpr Escapes kInText = [] {
    Escapes escapes{};
    escapes['&'] = "&amp;";
    escapes['<'] = "&lt;";
    escapes['>'] = "&gt;";
    escapes['\r'] = "&#13;";
    escapes['\n'] = "\r\n";
    return escapes;
}();

/// A parser turns a tab or a line end that stands as itself in a value into a blank.
constexpr Escapes kInValue = [] {
    Escapes escapes = kInText;
    escapes['"'] = "&quot;";
    escapes['\t'] = "&#9;";
    escapes['\n'] = "&#10;";
    return escapes;
}();

class Serializer {
public:
    /// Leaves out the Signatures of `leftOut`, which may be NULL.
    Serializer(const std::unordered_set<const xmlNode*>* leftOut, std::string& out)
        : leftOut_(leftOut), out_(out) {}

    int write(const xmlNode* node) {
        const std::string_view content = isElement(node) ? "" : textOf(node->content);
        switch (node->type) {
            case XML_ELEMENT_NODE: return writeElement(node);
            case XML_TEXT_NODE: writeEscaped(content, kInText); return kOk;
            case XML_CDATA_SECTION_NODE: return writeCdata(content);
            case XML_COMMENT_NODE: return writeLiteral("<!--", content, "-->");
            case XML_PI_NODE:
                out_.append("<?").append(textOf(node->name));
                return writeLiteral(content.empty() ? "" : " ", content, "?>");
            default: return kXmlError;
        }
    }

private:
    void writeEscaped(std::string_view text, const Escapes& escapes) {
        const char* plain = text.data();
        for (const char& c : text) {
            if (const char* escape = escapes[static_cast<std::uint8_t>(c)]) {
                out_.append(plain, &c - plain).append(escape);
                plain = &c + 1;
            }
        }
        out_.append(plain, text.data() + text.size() - plain);
    }

    int writeLiteral(std::string_view opening, std::string_view text, std::string_view closing) {
        // Only an entity can have put a CR here, and it would be read back as a line feed.
        if (text.find('\r') != text.npos) return kUnwritableCharacter;
        out_.append(opening).append(withCrLf(text)).append(closing);
        return kOk;
    }

    int writeCdata(std::string_view text) {
        // The parser joins neighbouring sections, so the content can hold what would close this one.
        for (auto at = text.find(kCdataClosing); at != text.npos; at = text.find(kCdataClosing)) {
            const std::size_t beforeAngle = at + kCdataClosing.size() - 1;
            QX_TRY(writeLiteral(kCdataOpening, text.substr(0, beforeAngle), kCdataClosing));
            text.remove_prefix(beforeAngle);
        }
        return writeLiteral(kCdataOpening, text, kCdataClosing);
    }

    void writeName(const xmlNs* space, const xmlChar* name) {
        if (space && space->prefix) out_.append(textOf(space->prefix)) += ':';
        out_ += textOf(name);
    }

    void writeValue(std::string_view value) {
        out_ += "=\"";
        writeEscaped(value, kInValue);
        out_ += '"';
    }

    int writeElement(const xmlNode* element) {
        if (leftOut_ && leftOut_->contains(element)) return kOk;
        out_ += '<';
        writeName(element->ns, element->name);
        for (const xmlNs* declared = element->nsDef; declared; declared = declared->next) {
            out_.append(declared->prefix ? " xmlns:" : " xmlns").append(textOf(declared->prefix));
            writeValue(textOf(declared->href));
        }
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            out_ += ' ';
            writeName(attribute->ns, attribute->name);
            writeValue(valueOf(attribute));
        }
        if (element->children) {
            out_ += '>';
            for (const xmlNode* child = element->children; child; child = child->next) QX_TRY(write(child));
            out_ += "</";
            writeName(element->ns, element->name);
        } else {
            out_ += '/';
        }
        out_ += '>';
        return kOk;
    }

    const std::unordered_set<const xmlNode*>* leftOut_;
    std::string& out_;
};

}  // namespace

int dsigSerializeDocument(const DsigDomDocument& document, Signatures signatures, std::string& out) {
    // Room for a certificate and for a CR on every line, so that a large text is not moved as it grows.
    constexpr std::size_t kRoomForSignature = 8192;
    std::string xml = withCrLf(document.prolog);
    xml.reserve(document.size + document.size / 8 + kRoomForSignature);
    Serializer serializer{signatures == Signatures::kLeftOut ? &document.listedSignatures : nullptr, xml};
    for (const xmlNode* node = document.root(); node; node = node->next) {
        QX_TRY(serializer.write(node));
        xml += kLineEnd;
    }
    return encodeXml(document.codePage, std::move(xml), out);
}

int serializeNode(xmlNode* node, unsigned codePage, std::string& out) {
    // A copy declares the namespaces that the node has from its ancestors.
    const XmlNodePtr copy{allocated(xmlCopyNode(node, 1))};
    std::string xml;
    QX_TRY(Serializer(nullptr, xml).write(copy.get()));
    return encodeXml(codePage, std::move(xml), out);
}

}  // namespace vela
