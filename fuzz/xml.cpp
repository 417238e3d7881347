/*
 * Builds sample documents around a given tail, and reduces texts to a form that can be compared.
 * The samples vary DOCTYPE, markup and encoding around one fixed root. contentOf gives the
 * canonical form, while withoutDoctype and withDoctypeOf take the DOCTYPE off and put it back from
 * the original text.
 */
#include "fuzz/xml.h"

#include "fuzz/harness.h"
#include "xmldsig/documents/canonical.h"
#include "xmldsig/text/xml_text.h"

namespace vela::fuzz {
namespace {

// Left open, so that kDefaults can follow before the closing ]>. The reference to 38 becomes an
// ampersand when e is declared, so using e yields a reference to 13, a carriage return.
constexpr char kDoctype[] = R"(<!DOCTYPE doc [
<!ELEMENT doc ANY><!-- it's > -->
<!ENTITY e "a>]b&#38;#13;"><!ENTITY m "<i>&e;</i>"><!ENTITY x SYSTEM "data.bin">
<!ENTITY % p "<!ENTITY q 'q'>">%p;)";

constexpr char kDefaults[] = R"(<!ATTLIST part rate CDATA "5%" list NMTOKENS #IMPLIED>
<!ATTLIST ds:KeyName note CDATA "x"><!ATTLIST ds:KeyInfo xmlns:n CDATA "urn:n" n:a CDATA "1">
<!ATTLIST ds:KeyInfo Id ID "k"><!ATTLIST ds:KeyName xmlns CDATA "urn:x">)";

// The literal CR LF is read as LF, while the character reference keeps its CR. The two CDATA
// sections together give <]]>, which one alone cannot hold.
constexpr char kMarkup[] =
    "a\r\nb&#13;&lt;]]&gt;<u:b xmlns=\"\" u:c=\"1\t&#10;'\"/><![CDATA[<]]]]><![CDATA[>]]>"
    "<!-- c --><?pi d?> 😀";

}  // namespace

std::vector<std::string> documentsAround(const std::string& tail) {
    const auto root = [&](const std::string& attributes, const std::string& content) {
        return "<doc Id=\"d\"" + attributes + "><part Id=\"p\">" + content + "</part>" + tail + "</doc>";
    };
    const std::string doctype = kDoctype;
    // In Big5 the second byte of A4 5D equals ], so a bytewise scan would end the CDATA there,
    // before A1 E3.
    return {
        root("", "a"),
        "<?a?>" + root(R"( xmlns="urn:d" xmlns:u="urn:u" xml:lang="zh")", kMarkup) + "<!-- z -->",
        "<?xml version=\"1.0\"?>\n" + doctype + "]>\n" + root("", "a"),
        doctype + kDefaults + "]>" + root(R"( list=" &e;  b ")", "&m;<b/>&q;"),
        R"(<?xml version="1.0" encoding="Big5"?><!DOCTYPE doc>)" +
            root(" \xB3\x5C=\"\xA4\x5D\"", "&#x5803;<![CDATA[\xA4\x5D]>\xA1\xE3]]><!--\xA4\x5D-->"),
        R"(<?xml version="1.0" encoding="GB2312"?>)" + root("", "\xD6\xD0&#xB7;"),
    };
}

std::optional<std::string> contentOf(std::string_view text) {
    const QuietLibxml quiet;
    DocumentPtr document;
    std::string content;
    if (dsigLoadSignatureXml(text, document) != kOk ||
        canonicalize(*document, kDsigC14nWithComments, {.signatures = Signatures::kLeftOut}, content) !=
            kOk) {
        return std::nullopt;
    }
    return content;
}

std::optional<std::string> withoutDoctype(std::string_view text) {
    RuntimeText stripped;
    if (XmlText_StripDoctype(text.data(), lengthOf(text), outPtr(stripped)) != kOk) return std::nullopt;
    return stripped.get();
}

std::string withDoctypeOf(std::string_view original, const std::string& text) {
    RuntimeText restored;
    check(XmlText_RestoreDoctype(original.data(), lengthOf(original), text.c_str(), outPtr(restored)) == kOk);
    return restored.get();
}

}  // namespace vela::fuzz
