#include "xmldsig/text/xml_text.h"

#include <algorithm>

#include "support/code_page.h"
#include "support/guard.h"
#include "support/input_file.h"
#include "support/text.h"
#include "xmldsig/documents/parser.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"

namespace vela {
namespace {

constexpr std::size_t kLongestDeclaration = 127;

constexpr std::string_view kUtf8Name = "utf-8";
constexpr std::string_view kGb2312Name = "gb2312";
/// declaredCodePage reads Big5 for every name that it does not know, and these are the ones for which every
/// parser does too.
constexpr std::string_view kBig5Names[] = {"big5", "csbig5"};

/// Encodings that XML parsers know and in which each ASCII character is its own byte: a text of ASCII alone
/// reads the same in them as in Big5, and any other text does not.
constexpr std::string_view kAsciiEncodings[] = {
    "us-ascii",     "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",   "iso-8859-5",
    "iso-8859-6",   "iso-8859-7",   "iso-8859-8",   "iso-8859-9",   "iso-8859-10",  "iso-8859-13",
    "iso-8859-14",  "iso-8859-15",  "iso-8859-16",  "windows-1250", "windows-1251", "windows-1252",
    "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
    "shift_jis",    "euc-jp",       "euc-kr",       "gbk",          "gb18030",      "koi8-r",
    "koi8-u",
};

/// Whether declaredCodePage reads the name as Big5 though no parser does, so that only ASCII reads the same.
bool isReadRightInAsciiOnly(std::string_view name) {
    const auto isNamed = [&](std::string_view known) { return equalsIgnoreCase(name, known); };
    return !isNamed(kUtf8Name) && !isNamed(kGb2312Name) && !std::ranges::any_of(kBig5Names, isNamed);
}

/// The encoding's name as the declaration gives it, which may be empty; UTF-8 when it gives none.
std::string_view encodingName(std::string_view declaration) {
    constexpr std::string_view kKeyword = "encoding";
    const auto keyword = declaration.find(kKeyword);
    if (keyword == declaration.npos) return "utf-8";
    std::string_view value = trimStart(declaration.substr(keyword + kKeyword.size()), " \t\r\n=");
    if (value.starts_with('"') || value.starts_with('\'')) value.remove_prefix(1);
    return value.substr(0, value.find_first_of("\"'>?"));
}

/// As much of a text as can hold its declaration, with a stand-in for each character beyond ASCII.
template <class Unit>
std::string headOf(std::basic_string_view<Unit> text) {
    std::string head;
    for (const Unit unit : text.substr(0, std::min(text.find(Unit{0}), kLongestDeclaration))) {
        head += static_cast<std::make_unsigned_t<Unit>>(unit) < 0x80 ? static_cast<char>(unit) : '_';
    }
    return head;
}

/// Whether a prolog's DOCTYPE makes no difference to a parser that reads it: it loads, and declares no
/// attributes, not through an entity either. An external subset is taken on trust.
bool canGoUnseen(const std::string& prolog) {
    const QuietLibxml quiet;
    ParsedXml xml;
    if (parseXml(prolog + "<a/>", xml) != kOk) return false;
    return !xml.tree->intSubset || !xml.tree->intSubset->attributes;
}

/// Whether the DOCTYPE of the text's prolog may be cut before signing, as XmlText_StripDoctype says.
/// kXmlError for a DOCTYPE whose bytes are not valid in the declared encoding.
int mayCutDoctype(std::string_view xml, const Prolog& prolog, bool& out) {
    out = false;
    const std::string_view doctype = prolog.doctype;
    const std::size_t start = doctype.data() - xml.data();
    // A comment before it is the first "<!", and that is the one declaration that may be cut.
    if (doctype.empty() || doctype.find("ATTLIST") != doctype.npos ||
        xml.substr(0, start).find("<!") != xml.npos)
        return kOk;
    // Where only ASCII reads as declared, one beyond it stays, for the loader to refuse as it refuses the
    // text.
    if (!readsAsDeclared(xml.substr(0, start + doctype.size()))) return kOk;
    const int codePage = declaredCodePage(xml);
    if (codePage != kNoCodePage) {
        const auto utf8 = toUtf8(codePage, prolog.text);
        if (!utf8) return kXmlError;
        out = canGoUnseen(*utf8);
        return kOk;
    }
    out = true;
    return kOk;
}

}  // namespace

std::optional<std::string_view> declaredEncoding(std::string_view text) {
    const std::string_view head = text.substr(0, kLongestDeclaration);
    if (!startsWithDeclaration(head)) return kUtf8Name;
    const std::string_view declaration = head.substr(0, head.find('>'));
    if (declaration.size() == kLongestDeclaration) return std::nullopt;
    const std::string_view name = encodingName(declaration);
    return name.empty() ? std::nullopt : std::optional{name};
}

int declaredCodePage(std::string_view text) {
    const auto name = declaredEncoding(text);
    if (!name) return kNoCodePage;
    if (equalsIgnoreCase(*name, kUtf8Name)) return kCodePageUtf8;
    return equalsIgnoreCase(*name, kGb2312Name) ? kCodePageGb2312 : kCodePageBig5;
}

bool declaresAsciiOnly(std::string_view text) {
    const auto name = declaredEncoding(text);
    return name && isReadRightInAsciiOnly(*name);
}

bool readsAsDeclared(std::string_view text) {
    const auto name = declaredEncoding(text);
    if (!name || !isReadRightInAsciiOnly(*name)) return true;
    const auto isNamed = [&](std::string_view known) { return equalsIgnoreCase(*name, known); };
    return std::ranges::any_of(kAsciiEncodings, isNamed) &&
           std::ranges::all_of(text, [](char c) { return static_cast<signed char>(c) >= 0; });
}

int joinIntoRuntimeText(std::string_view first, std::string_view second, char** out) {
    *out = static_cast<char*>(std::malloc(first.size() + second.size() + 1));
    if (!*out) return kOutOfMemory;
    *std::ranges::copy(second, std::ranges::copy(first, *out).out).out = '\0';
    return kOk;
}

int XmlText_GetCodePage(const char* text) {
    return guardedOr(kNoCodePage,
                     [&] { return text ? declaredCodePage(headOf(std::string_view{text})) : kNoCodePage; });
}

int XmlText_GetCodePageW(const char16_t* text) {
    return guardedOr(kNoCodePage, [&] {
        return text ? declaredCodePage(headOf(std::u16string_view{text})) : kNoCodePage;
    });
}

std::u16string_view wideFromDeclaration(std::u16string_view text) {
    const auto xml = fromWideExactly(kCodePageUtf8, text);
    if (!xml) return text;
    const std::string_view passedOver =
        std::string_view{*xml}.substr(0, xml->size() - fromDeclaration(*xml).size());
    return text.substr(toWideExactly(kCodePageUtf8, passedOver).value_or(u"").size());
}

int encodeXmlTemplate(std::u16string_view text, int codePage, std::string& out) {
    auto xml = fromWideExactly(kCodePageUtf8, text);
    if (!xml || codePage == kNoCodePage) return kUnwritableCharacter;
    return encodeXml(codePage, std::move(*xml), out);
}

int encodeXmlTemplate(std::u16string_view text, std::string& out) {
    const std::u16string_view xml = wideFromDeclaration(text);
    return encodeXmlTemplate(xml, declaredCodePage(headOf(xml)), out);
}

int XmlText_StripDoctype(const char* text, int length, char** out) {
    return guarded([&] {
        if (out) *out = nullptr;
        if (!out || !isRange(text, length)) return kBadArgument;
        const std::string_view xml = trimEnd(fromDeclaration(textOf(text, length)), {"\0", 1});
        if (xml.find('\0') != xml.npos) return kXmlError;
        const Prolog prolog = prologOf(xml);
        bool cut = false;
        QX_TRY(mayCutDoctype(xml, prolog, cut));
        if (!cut) return joinIntoRuntimeText(xml, {}, out);
        const std::size_t start = prolog.doctype.data() - xml.data();
        return joinIntoRuntimeText(xml.substr(0, start), xml.substr(start + prolog.doctype.size()), out);
    });
}

int XmlText_RestoreDoctype(const char* unsignedText, int length, const char* signedText, char** out) {
    return guarded([&] {
        if (out) *out = nullptr;
        if (!out || !isRange(unsignedText, length) || !signedText) return kBadArgument;
        const Prolog prolog = prologOf(fromDeclaration(textOf(unsignedText, length)));
        const std::string_view xml = signedText;
        const std::string_view signedProlog = prologOf(xml).text;
        if (prolog.doctype.empty()) return joinIntoRuntimeText(xml, {}, out);
        // Signing changes nothing before the first element, so the one prolog can stand for the other, as
        // long as they differ in the DOCTYPE alone.
        const std::size_t start = prolog.doctype.data() - prolog.text.data();
        const std::string withoutDoctype = std::string{prolog.text.substr(0, start)} +
                                           std::string{prolog.text.substr(start + prolog.doctype.size())};
        if (withCrLf(withoutDoctype) != withCrLf(signedProlog)) return joinIntoRuntimeText(xml, {}, out);
        return joinIntoRuntimeText(withCrLf(prolog.text), xml.substr(signedProlog.size()), out);
    });
}

int XmlText_ReadFileToCallback(const char16_t* path, const DsigCryptoCallbacks* callbacks, int digestMethod,
                               void* /*reserved*/, std::uint8_t** digest, int* digestLength) {
    return guarded([&] {
        if (!path || !callbacks || !callbacks->digest || !digest) return kBadArgument;
        const FilePtr file{platform::openForReading(path)};
        if (!file)
            return fileErrorCode(platform::lastError()) == kFileNotFound ? kFileNotFound : kUnusableFile;
        int size = 0;
        QX_TRY(inputSize(file.get(), size));
        if (size == 0) return kUnusableFile;
        Bytes content(size);
        QX_TRY(readExactly(file.get(), content));

        int length = 0;
        std::uint8_t* bytes = nullptr;
        QX_TRY(callbacks->digest(digestMethod, size, content.data(), &length, &bytes));
        *digest = bytes;
        if (digestLength) *digestLength = length;
        return kOk;
    });
}

}  // namespace vela
