/*
 * Runs the text functions over literal documents and compares the results byte for byte, so the
 * blanks, line ends and raw bytes in the literals matter. Stripping and restoring are two halves
 * of one path: the DOCTYPE comes out, the document is changed, and the original text then serves
 * to put it back. The declaration's encoding must stay readable throughout.
 */
#include "support/code_page.h"
#include "support/hex.h"
#include "xmldsig/helpers.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/text/xml_text.h"

namespace vela::xmltest {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\"?>";

std::u16string wide(const std::string& text) {
    return *toWideExactly(kCodePageUtf8, text);
}

TEST(XmlText, ReadsTheCodePageOfTheDeclaration) {
    // An XML declaration decides, not an attribute or an xml-stylesheet instruction; without one
    // the answer is 65001. Shift_JIS gives 950, but an empty name gives -1. The last two rows fix
    // the limit: 6 + 119 + 2 = 127 characters are read, 128 give -1.
    const std::pair<std::string, int> cases[] = {
        {"<a encoding=\"Big5\"/>", 65001},
        {kDeclaration + "<a encoding=\"Big5\"/>", 65001},
        {"<?xml-stylesheet encoding=\"Big5\"?>", 65001},
        {declaration("uTf-8"), 65001},
        {"<?xml version='1.0' encoding='UTF-8'?>", 65001},
        {"<?xml\nversion='1.0' encoding = 'gb2312'?>", 936},
        {declaration("BIG5"), 950},
        {declaration("Shift_JIS"), 950},
        {declaration(""), -1},
        {"<?xml " + std::string(119, ' ') + "?>", 65001},
        {"<?xml " + std::string(120, ' ') + "?>", -1},
    };
    for (const auto& [text, codePage] : cases) {
        EXPECT_EQ(XmlText_GetCodePage(text.c_str()), codePage) << text;
        EXPECT_EQ(XmlText_GetCodePageW(wide(text).c_str()), codePage) << text;
    }
    EXPECT_EQ(XmlText_GetCodePage(nullptr), -1);
    EXPECT_EQ(XmlText_GetCodePageW(nullptr), -1);
}

TEST(XmlText, StripsOnlyTheDoctypeOfTheProlog) {
    const std::string kSame;
    // Rows with kSame must return their input. Elsewhere, junk or a byte order mark before the
    // prolog goes, and one line end after the DOCTYPE goes with it: in the third row the blank
    // after the line feed stays. A DOCTYPE that follows a comment, is unclosed or declares
    // attributes stays, even if the declaration appears only once a parameter entity is expanded.
    const std::pair<std::string, std::string> cases[] = {
        {"junk" + kDeclaration + "\r\n<!DOCTYPE a>\r\n<a/>", kDeclaration + "\r\n<a/>"},
        {"\xEF\xBB\xBF<!DOCTYPE a SYSTEM 'a>b.dtd'><a/>", "<a/>"},
        {"<?p > ?><!DOCTYPE a [<!ENTITY e \"]>'\"><!-- \" > --><?p > ?>]>\n <a/>", "<?p > ?> <a/>"},
        {"<!-- <!DOCTYPE b> --><!DOCTYPE a [<!ENTITY e \"x\">]><a/>", kSame},
        {kDeclaration + "<!---->\n<!DOCTYPE a><a/>", kSame},
        {"<a><![CDATA[<!DOCTYPE b><?xml version='1.0'?>]]></a>", kSame},
        {"<!DOCTYPE a [<!ELEMENT a ANY><a/>", kSame},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", kSame},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA 'c'>]><a/>", kSame},
        {"<!DOCTYPE a [<!ENTITY % p \"<!&#65;TTLIST a b CDATA 'c'>\">%p;]><a/>", kSame},
        // No verifier's parser here reads it, and so it stays for the parser to refuse.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'more.dtd'>%p;]><a/>", kSame},
        {declaration("GBK") + "<!DOCTYPE a [<!ENTITY e \"\xB2\xE2\">]><a/>", kSame},
    };
    for (const auto& [text, expected] : cases) {
        RuntimeText stripped;
        ASSERT_EQ(XmlText_StripDoctype(text.data(), lengthOf(text), outPtr(stripped)), kOk);
        EXPECT_EQ(stripped.get(), expected == kSame ? text : expected);
    }
    RuntimeText stripped;
    // A NUL within the given length is an error, not the end of the text: 4 + 1 + 4 bytes are
    // passed.
    EXPECT_EQ(XmlText_StripDoctype("<a/>\0<b/>", 9, outPtr(stripped)), kXmlError);
    EXPECT_EQ(XmlText_StripDoctype("<!DOCTYPE \xA4><a/>", 16, outPtr(stripped)), kXmlError);
}

TEST(XmlText, RestoresTheDoctypeWhateverTheLineEnds) {
    // Each row holds the original, the changed text and the result. The DOCTYPE returns only where
    // the changed text has none and its prolog still matches, line ends aside. Otherwise the
    // changed text comes back as it is, still with kOk.
    const std::array<std::string, 3> cases[] = {
        {"x" + kDeclaration + "\n<!DOCTYPE a [\r\n]>\n<a/>", kDeclaration + "\r\n<a>!</a>",
         kDeclaration + "\r\n<!DOCTYPE a [\r\n]>\r\n<a>!</a>"},
        {"<!DOCTYPE a><?p?><a/>", "<?p?><a>!</a>", "<!DOCTYPE a><?p?><a>!</a>"},
        {"<!DOCTYPE a><a/>", "<!DOCTYPE a><a>!</a>", "<!DOCTYPE a><a>!</a>"},
        {"<a><![CDATA[x]]></a>", kDeclaration + "<a>!</a>", kDeclaration + "<a>!</a>"},
        {kDeclaration + "<!DOCTYPE a><a/>", "<?xml version=\"1.1\"?><a>!</a>",
         "<?xml version=\"1.1\"?><a>!</a>"},
        {kDeclaration + "<!DOCTYPE a><a/>", kDeclaration + "<?p?><a>!</a>", kDeclaration + "<?p?><a>!</a>"},
        {kDeclaration + "<!DOCTYPE a><?p?><a/>", kDeclaration + "<a>!</a>", kDeclaration + "<a>!</a>"},
    };
    for (const auto& [before, after, expected] : cases) {
        RuntimeText restored;
        ASSERT_EQ(XmlText_RestoreDoctype(before.data(), lengthOf(before), after.c_str(), outPtr(restored)),
                  kOk);
        EXPECT_EQ(restored.get(), expected);
    }
}

TEST(XmlText, LeavesTheLineEndsOfTheDeclarationAlone) {
    // Each line end as CR LF would push the encoding beyond where it is read.
    for (const char* end : {"\r", "\n"}) {
        std::string text = "<?xml ";
        // With 6 characters before and 31 after them, 89 single line ends make a declaration of
        // 126 characters, just short enough to be read. As CR LF they would make 215.
        for (int i = 0; i < 89; ++i) text += end;
        text += "version=\"1.0\" encoding=\"Big5\"?><!DOCTYPE doc><doc></doc>";
        RuntimeText stripped;
        ASSERT_EQ(XmlText_StripDoctype(text.data(), lengthOf(text), outPtr(stripped)), kOk);
        RuntimeText restored;
        ASSERT_EQ(XmlText_RestoreDoctype(text.data(), lengthOf(text), stripped.get(), outPtr(restored)), kOk);
        EXPECT_EQ(restored.get(), text);
        EXPECT_EQ(XmlText_GetCodePage(restored.get()), 950);
        RuntimeText written;
        ASSERT_EQ(XmlDsig_GetDocumentXml(stripped.get(), outPtr(written)), kOk);
        EXPECT_EQ(XmlText_GetCodePage(written.get()), 950);
    }
}

TEST(XmlText, WritesWhatTheEncodingLacksAsReferences) {
    std::string bytes;
    const std::string big5 = declaration("Big5");
    // The mark and the blank before the declaration are dropped. A reference is not recognised
    // inside CDATA, so the section is closed before it and reopened after. The fullwidth tilde
    // becomes a reference in text but stays a character in the comment.
    ASSERT_EQ(
        encodeXmlTemplate(wide("\uFEFF " + big5 + "<王 a='堃\"'>é王～<![CDATA[😀]]><!--～--></王>"), bytes),
        kOk);
    EXPECT_EQ(bytes, big5 + inEncoding("<王 a='&#x5803;\"'>&#xE9;王&#xFF5E;<![CDATA[]]>&#x1F600;<![CDATA[]]>"
                                       "<!--～--></王>",
                                       "CP950"));

    // Names, comments, instructions and the DOCTYPE's name cannot hold a character reference, so
    // nothing can stand in for the character.
    for (const char* impossible :
         {"<堃/>", "<a 堃=''/>", "<a><!--堃--></a>", "<a><?p 堃?></a>", "<!DOCTYPE 堃><a/>"}) {
        EXPECT_EQ(encodeXmlTemplate(wide(big5 + impossible), bytes), 5002) << impossible;
        EXPECT_EQ(encodeXmlTemplate(wide(declaration("GB2312") + impossible), bytes), 5002) << impossible;
    }
    EXPECT_EQ(encodeXmlTemplate(u"<a>\xD83D</a>", bytes), 5002);
}

TEST(XmlText, StripsWhiteSpaceOnlyWhereItFillsAGap) {
    // Blanks outside the root and around x stay. The byte A0 is not XML white space, so it counts
    // as text.
    EXPECT_EQ(dsigStripInterTagWhitespace(" <a> \r\n\t<b> x </b>\xA0<c/>\n</a> "),
              " <a><b> x </b>\xA0<c/></a> ");
}

TEST(XmlText, DigestsAFile) {
    const rig::TempDir folder;
    std::uint8_t* digest = nullptr;
    int length = 0;
    const auto digestOf = [&](const char* name) {
        return XmlText_ReadFileToCallback(wide(folder / name).c_str(), &kCrypto, kDsigSha1, nullptr, &digest,
                                          &length);
    };
    rig::writeFile(folder / "abc", "abc");
    rig::writeFile(folder / "empty", "");
    EXPECT_EQ(digestOf("missing"), 5902);
    EXPECT_EQ(digestOf("empty"), 5006);
    ASSERT_EQ(digestOf("abc"), kOk);
    EXPECT_THAT(bytesOf(digest, length),
                testing::ElementsAreArray(*hexDecode("A9993E364706816ABA3E25717850C26C9CD0D89D")));
    // The digest was allocated through kCrypto, so its own free must release it.
    kCrypto.free(digest);
}

}  // namespace
}  // namespace vela::xmltest
