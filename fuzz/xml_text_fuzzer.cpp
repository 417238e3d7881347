// XML as text: the code page, the DOCTYPE, and the way from a text to a tree and back. None may lose
// anything.
#include "fuzz/harness.h"
#include "fuzz/xml.h"
#include "support/code_page.h"
#include "xmldsig/documents/by_name.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/xmldsig.h"

namespace vela::fuzz {
namespace {

using Content = std::optional<std::string>;

void stripAndRestore(std::string_view text, const Content& content) {
    const auto stripped = withoutDoctype(text);
    if (!stripped) return;
    const std::string restored = withDoctypeOf(text, *stripped);
    if (!content) return;
    check(contentOf(restored) == content);
    // What is signed without the DOCTYPE is verified with it.
    if (const Content bare = contentOf(*stripped)) check(bare == content);
}

void loadAndWrite(const std::string& text, const Content& content) {
    RuntimeText written;
    if (XmlDsig_GetDocumentXml(text.c_str(), outPtr(written)) != kOk) return;
    // A root that is a Signature leaves nothing.
    if (content && content->find("</") != content->npos) check(contentOf(written.get()) == content);
}

/// The text as a script would hand it over.
void encodeFromUtf16(const std::string& text, const Content& content) {
    const int codePage = XmlText_GetCodePage(text.c_str());
    const auto utf8 = codePage == kNoCodePage ? std::nullopt : toUtf8(codePage, text);
    const auto wide = toWideExactly(kCodePageUtf8, utf8.value_or(text));
    if (!wide) return;
    check(XmlText_GetCodePageW(wide->c_str()) == codePage || wide->size() != text.size());
    {
        const QuietLibxml quiet;
        dsigC14nCountElements(*wide, "", "part");
    }
    std::string bytes;
    if (encodeXmlTemplate(*wide, bytes) == kOk && content) check(contentOf(bytes) == content);
}

}  // namespace

Corpus prepare() {
    return {documentsAround(""), "xml.dict"};
}

void exercise(std::string_view input) {
    const std::string text{input};
    const Content content = contentOf(input);
    stripAndRestore(input, content);
    loadAndWrite(text, content);
    encodeFromUtf16(text, content);
    if (content) check(contentOf(withCrLf(input)) == content);
    dsigStripInterTagWhitespace(input);
}

}  // namespace vela::fuzz
