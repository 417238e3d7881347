// Both directions against xmlsec1.
#include "support/code_page.h"
#include "xmldsig/helpers.h"
#include "xmldsig/text/xml_text.h"

namespace vela::xmltest {
namespace {

/// Each template signs the word "amount", in the document or in the file "data.bin".
struct Template {
    const char* name;
    std::string text;
    const char* encoding = nullptr;  ///< The text is converted into it and given a declaration.
};

const std::string kPart = "<part Id=\"p\">amount</part>";

std::string withMethod(const std::string& text, const std::string& method) {
    return replaced(text, kMore + "rsa-sha256", method);
}

std::string byId(const std::string& part, const std::vector<std::string>& transforms = {}) {
    return "<doc>" + part + signature(reference("#p", transforms)) + "</doc>";
}

std::vector<Template> kindsOfReference() {
    const std::string digests = reference("#p", {}, kDsig + "sha1") + reference("#p", {}, kMore + "sha224") +
                                reference("#p", {}, kMore + "sha384") +
                                reference("#p", {}, kXmlEnc + "sha512");
    const std::string manifest = "<ds:Object><ds:Manifest Id=\"m\">" + reference("#p") +
                                 reference("data.bin") + "</ds:Manifest></ds:Object>";
    const std::string commented = "<part Id=\"p\">amount<!-- note --></part>";
    return {
        {"Enveloped", declaration("UTF-8") + enveloping("\n  <a>amount</a>\n")},
        {"Unprefixed", unprefixed(enveloping("amount"))},
        {"ById", byId(kPart)},
        {"ByLowerCaseId", byId("<part id=\"p\">amount</part>", {kC14n})},
        {"ByIdAroundTheSignature",
         "<doc Id=\"d\">amount" + signature(reference("#d", {kEnveloped})) + "</doc>"},
        {"BareIdDropsComments", byId(commented, {kWithComments})},
        {"EmptyUriDropsComments",
         "<!-- a --><doc>" + commented + signature(reference("", {kEnveloped, kWithComments})) + "</doc>"},
        {"XPointerKeepsComments", replaced(byId(commented, {kWithComments}), "#p", "#xpointer(id('p'))")},
        {"File", signature(reference("data.bin"))},
        {"Object", signature(reference("#o"), "<ds:Object Id=\"o\"><a>amount</a></ds:Object>")},
        {"Manifest", "<doc>" + kPart + signature(reference("#m"), manifest) + "</doc>"},
        {"KeyInfo", "<doc>" + kPart +
                        signature(reference("#p") + reference("#k"),
                                  "<ds:KeyInfo Id=\"k\"><ds:KeyValue/></ds:KeyInfo>") +
                        "</doc>"},
        {"EachDigestAndRsaSha1",
         withMethod("<doc>" + kPart + signature(digests) + "</doc>", kDsig + "rsa-sha1")},
        {"RsaSha384", withMethod(byId(kPart), kMore + "rsa-sha384")},
        {"RsaSha512", withMethod(byId(kPart), kMore + "rsa-sha512")},
        {"RsaMd5", withMethod(byId(kPart), kMore + "rsa-md5")},
        {"CommentInSignedInfo", replaced(byId(kPart), kC14n + "\"/>", kWithComments + "\"/><!-- a\r\nb -->")},
    };
}

std::vector<Template> kindsOfText() {
    const std::string context =
        R"(<doc xmlns="urn:d" xmlns:u="urn:u" xml:lang="zh-TW" xml:space="preserve">)";
    const std::string nested =
        R"(<u:in xmlns:v="urn:v"><part Id="p" v:b="1" a="2">amount<x xmlns=""/></part></u:in>)";
    const std::string escapes =
        "amount\r\na\rb\nc&#13;&#10;d&lt;&amp;]]&gt;\"'\t<e a=\"1\r\n2\t3&#9;&#10;&#13;&lt;'\" b='\"'/>"
        "<![CDATA[<!DOCTYPE x>\r\n<?xml ]]]]><![CDATA[>]]><?pi a\r\nb?><?bare?>😀";
    const std::string doctype = "<!DOCTYPE doc [\n<!-- it's > -->\n<!ENTITY e \"a>]b\">\n";
    return {
        {"InheritedContext",
         context + nested + signature(reference("#p") + reference("", {kEnveloped})) + "</doc>"},
        {"InheritedContextUnprefixed", context + nested + unprefixed(signature(reference("#p"))) + "</doc>"},
        {"AmpersandInAnUnsignedNamespace", byId("<x xmlns=\"urn:a&amp;b\"/>" + kPart)},
        {"EscapesAndLineEnds", enveloping(escapes)},
        {"AroundTheRoot", "\xEF\xBB\xBF<?a 1\n2?>\n<!-- b -->" + enveloping("amount") + "<!-- c --><?d?>\n"},
        {"BusinessSignature", enveloping("<signature>amount</signature><Signature xmlns=\"urn:b\"/>")},
        {"SignedInfoElsewhere", enveloping("<SignedInfo xmlns=\"" + kDsig + "\">amount</SignedInfo>")},
        {"Doctype", "<!-- first -->\n" + doctype + "]>\n<?next?>" + enveloping("amount")},
        // The second bytes of these characters are '\', ']' and '['.
        {"Big5",
         "<!DOCTYPE doc [<!ELEMENT 也 ANY>]>" +
             enveloping("<許 功=\"蓋\">amount 王小明～‧&#x5803;&#x1F600;<![CDATA[也]>久～]]><!--也--></許>"),
         "Big5"},
        {"Big5ById", byId("<part Id=\"p\">amount 許功蓋</part>"), "Big5"},
        {"Gb2312", enveloping("<简 体=\"中文&#x9AD4;\">amount 王小明&#xB7;&#x2014;&#x20AC;</简>"), "GB2312"},
    };
}

class Interop : public testing::TestWithParam<Template> {
protected:
    Interop() {
        const Template& given = GetParam();
        text_ = given.encoding ? inEncoding(declaration(given.encoding) + given.text, given.encoding)
                               : given.text;
        rig::writeFile(folder_ / "data.bin", kFile);
    }

    /// Alters the word, wherever it is.
    std::string altered(const std::string& xml) const {
        if (xml.find("amount") != xml.npos) return replaced(xml, "amount", "Amount");
        rig::writeFile(folder_ / "data.bin", replaced(kFile, "amount", "Amount"));
        return xml;
    }

    inline static const std::string kFile{"<a> </a>\r\n\0amount", 17};
    rig::TempDir folder_;
    SignOptions options_{.directory = folder_.path()};
    std::string text_;
};

TEST_P(Interop, XmlsecAcceptsOursUntilItIsAltered) {
    const Outcome ours = sign(text_, options_);
    ASSERT_EQ(ours.code, kOk);
    EXPECT_TRUE(xmlsecAccepts(ours.xml, folder_));
    EXPECT_EQ(verify(ours.xml, options_), kOk);
    EXPECT_EQ(signPhase(digestPhase(text_, options_).xml).xml, ours.xml);
    EXPECT_FALSE(xmlsecAccepts(altered(ours.xml), folder_));
}

TEST_P(Interop, WeAcceptXmlsecsUntilItIsAltered) {
    const std::string theirs = xmlsecSigned(text_, folder_);
    EXPECT_EQ(verify(theirs, options_), kOk);

    // Equal digests show that we did not merely agree with our own output.
    const std::string ours = digestPhase(text_, options_).xml;
    EXPECT_EQ(between(ours, "DigestValue>", "<"),
              replaced(between(theirs, "DigestValue>", "<") + "\n", "\n", ""));

    // What only a Manifest covers is for the caller to check.
    if (text_.find("Manifest") == text_.npos) {
        EXPECT_EQ(verify(altered(theirs), options_), kDigestMismatch);
    }
}

std::string nameOf(const testing::TestParamInfo<Template>& info) {
    return info.param.name;
}

void PrintTo(const Template& given, std::ostream* stream) {
    *stream << given.name;
}

INSTANTIATE_TEST_SUITE_P(References, Interop, testing::ValuesIn(kindsOfReference()), nameOf);
INSTANTIATE_TEST_SUITE_P(Texts, Interop, testing::ValuesIn(kindsOfText()), nameOf);

TEST(InteropOfWideText, CharactersOutsideTheEncodingAreSignedAsThemselves) {
    const std::string body = enveloping("<a b=\"堃😀體简\">堃😀體简～·<![CDATA[<堃😀體简>]]></a>");
    ASSERT_EQ(sign(body).code, kOk);
    const CryptoCalls inUtf8 = calls();
    for (const char* encoding : {"Big5", "GB2312"}) {
        std::string bytes;
        ASSERT_EQ(encodeXmlTemplate(*toWideExactly(kCodePageUtf8, declaration(encoding) + body), bytes), kOk);
        EXPECT_TRUE(xmlsecAccepts(sign(bytes).xml));
        EXPECT_EQ(calls().digested, inUtf8.digested);
        EXPECT_EQ(calls().signedData, inUtf8.signedData);
    }
}

// Under any name but those of UTF-8, GB2312 and Big5 the engine reads Big5, which is right only for ASCII.
TEST(InteropOfEncodings, ATextThatWouldReadOtherwiseIsRefused) {
    const struct {
        const char* name;
        const char* converter;  ///< What iconv calls the encoding that the bytes are in.
        const char* word;
        int code;
        int asciiCode;
    } cases[] = {
        {"ISO-8859-1", "ISO-8859-1", "café", kXmlError, kOk},
        {"windows-1252", "CP1252", "€uro", kXmlError, kOk},
        {"Shift_JIS", "SHIFT_JIS", "日本", kXmlError, kOk},
        {"EUC-KR", "EUC-KR", "한국", kXmlError, kOk},
        {"GBK", "GBK", "中文", kXmlError, kOk},
        {"x-unknown", "BIG5", "許功蓋", kXmlError, kXmlError},
        {"Big5", "BIG5", "許功蓋", kOk, kOk},
        {"csBig5", "BIG5", "許功蓋", kOk, kOk},
    };
    const std::string big5 = sign(inEncoding(declaration("Big5") + enveloping("amount 許功蓋"), "BIG5")).xml;
    ASSERT_TRUE(xmlsecAccepts(big5));
    for (const auto& given : cases) {
        SCOPED_TRACE(given.name);
        for (const bool ascii : {false, true}) {
            const std::string body =
                enveloping(ascii ? std::string{"amount"} : "amount " + std::string{given.word});
            const std::string text = inEncoding(declaration(given.name) + body, given.converter);
            const Outcome ours = sign(text);
            EXPECT_EQ(ours.code, ascii ? given.asciiCode : given.code) << ascii;
            EXPECT_EQ(digestPhase(text).code, ascii ? given.asciiCode : given.code) << ascii;
            if (ours.code == kOk) {
                EXPECT_TRUE(xmlsecAccepts(ours.xml));
                EXPECT_EQ(verify(ours.xml), kOk);
            }
        }
        // A signed Big5 text that is given another name.
        const std::string relabelled = replaced(big5, "\"Big5\"", "\"" + std::string{given.name} + "\"");
        EXPECT_EQ(verify(relabelled), given.code);
        if (given.code != kOk) {
            EXPECT_FALSE(xmlsecAccepts(relabelled));
        }
    }
}

// An ASCII text under such a name signs, but what signing writes must be ASCII as well: a character that
// was a reference comes out in Big5, and would read otherwise.
TEST(InteropOfEncodings, ASignedTextThatWouldReadOtherwiseIsRefused) {
    for (const char* name : {"ISO-8859-1", "windows-1252", "Shift_JIS"}) {
        SCOPED_TRACE(name);
        const Outcome ours = sign(declaration(name) + enveloping("amount &#xB7;"));
        EXPECT_EQ(ours.code, kXmlError);
        EXPECT_THAT(calls().signedData, testing::IsEmpty());
    }
    EXPECT_EQ(sign(declaration("Big5") + enveloping("amount &#xB7;")).code, kOk);
}

// xmlsec1 applies no DTD, and other verifiers do. Spelt out, the output reads the same to both.
TEST(InteropOfADtd, WhatItAddsIsSignedAndSpeltOut) {
    const std::string doctype =
        "<!DOCTYPE doc [<!ENTITY e 'text'><!ATTLIST part rate CDATA '5%' list NMTOKENS #IMPLIED>"
        "<!ATTLIST ds:X509Data note CDATA 'x'>]>";
    const std::string xml = sign(doctype + byId("<part Id='p' list=' a  b '>&e;</part>")).xml;
    const std::string part = R"(<part Id="p" list="a b" rate="5%">text</part>)";
    EXPECT_THAT(calls().digested, testing::ElementsAre(part));
    EXPECT_THAT(xml, testing::StartsWith(doctype + "<doc>" + part));
    EXPECT_THAT(xml, HasSubstr("<ds:X509Data note=\"x\">"));
    EXPECT_TRUE(xmlsecAccepts(xml));
}

// The first Reference keeps no digest of the second, which is made anew over the new KeyInfo: it is made
// after it. xmlsec1 makes them in the order in which they stand, so it is given them the other way round.
TEST(InteropOfKeptDigests, ADigestOverTheDigestOfTheKeyInfoIsMadeAfterIt) {
    const auto filled = [](const std::string& reference) {
        return replaced(reference, "<ds:DigestValue/>", "<ds:DigestValue>QUJD</ds:DigestValue>");
    };
    const std::string overKeyInfo = replaced(reference("#k"), "<ds:Reference ", "<ds:Reference Id=\"r2\" ");
    const std::string text = "<doc>" + kPart +
                             signature(filled(reference("#r2")) + filled(overKeyInfo) + reference("#p"),
                                       "<ds:KeyInfo Id=\"k\"/>") +
                             "</doc>";
    const SignOptions keeping{.flags = 0x08000000};
    const Outcome ours = sign(text, keeping);
    ASSERT_EQ(ours.code, kOk);
    EXPECT_EQ(signPhase(digestPhase(text, keeping).xml, keeping).xml, ours.xml);
    EXPECT_TRUE(xmlsecAccepts(ours.xml));
    EXPECT_EQ(verify(ours.xml), kOk);
    EXPECT_FALSE(xmlsecAccepts(replaced(ours.xml, "amount", "Amount")));
    EXPECT_EQ(verify(replaced(ours.xml, "amount", "Amount")), kDigestMismatch);

    const auto digestOf = [](const std::string& xml, const std::string& uri) {
        const std::string after = xml.substr(xml.find("URI=\"" + uri + "\""));
        return replaced(between(after, "DigestValue>", "<") + "\n", "\n", "");
    };
    const std::string first = "<ds:Reference URI=\"#r2\">" + between(ours.xml, "URI=\"#r2\">", "\n");
    const std::string second = "<ds:Reference Id=\"r2\"" + between(ours.xml, "<ds:Reference Id=\"r2\"", "\n");
    std::string swapped = replaced(replaced(ours.xml, first, "FIRST"), second, first);
    swapped = replaced(swapped, "FIRST", second);
    for (const std::string uri : {"#r2", "#k", "#p"})
        swapped = replaced(swapped, digestOf(ours.xml, uri), "");
    const std::string theirs = xmlsecSigned(swapped);
    for (const std::string uri : {"#r2", "#k", "#p"})
        EXPECT_EQ(digestOf(theirs, uri), digestOf(ours.xml, uri)) << uri;
}

// The attributes Id, ID and id, xml:id, and those that the DTD declares of type ID, all name an element for a
// fragment. When they name more than one, signing and verifying refuse, whichever a verifier would take.
// ID, and the DTD, may name an element only beside an Id or id.
TEST(InteropOfIds, AFragmentNamesOneElementUnderEveryRule) {
    const std::string onAmount = "<!DOCTYPE doc [<!ATTLIST amount ref ID #IMPLIED>]>";
    const std::string onPart = "<!DOCTYPE doc [<!ATTLIST part ref ID #IMPLIED>]>";
    const std::string onItem = "<!DOCTYPE doc [<!ATTLIST item ref ID #IMPLIED>]>";
    // xmlsec1 is told of Id on a part, and refuses a document in which it finds one Id twice, even on one
    // element: an item holds the others where xmlsec1 is to see only one.
    const struct {
        const char* name;
        std::string doctype;
        std::string intruder;  ///< It stands before the part, and when it is added after signing, too.
        std::string part;
        int code;
    } cases[] = {
        {"DeclaredOnAnother", onAmount, "<amount ref=\"p\">pay 1000</amount>", kPart, 5050},
        {"DeclaredOnAnElementNotThere", "<!DOCTYPE doc [<!ATTLIST other ref ID #IMPLIED>]>",
         "<amount ref=\"p\">pay 1000</amount>", kPart, kOk},
        {"XmlIdOnAnother", "", "<amount xml:id=\"p\">pay 1000</amount>", kPart, 5050},
        {"CapitalIdOnAnother", "", "<amount ID=\"p\">pay 1000</amount>", kPart, 5050},
        {"XmlIdInside", "", "", "<part Id=\"p\">amount<x xml:id=\"p\"/></part>", 5050},
        {"DeclaredInside", onAmount, "", "<part Id=\"p\">amount<amount ref=\"p\"/></part>", 5050},
        // The parser marks no ID of a value that an xml:id has already taken.
        {"DeclaredAfterAnXmlId", onAmount, "",
         "<part Id=\"p\" xml:id=\"p\">amount</part><amount ref=\"p\">pay 1000</amount>", 5050},
        {"XmlIdBesideId", "", "", "<item Id=\"p\" xml:id=\"p\">amount</item>", kOk},
        {"CapitalIdBesideId", "", "", "<part ID=\"p\" Id=\"p\">amount</part>", kOk},
        {"DeclaredBesideLowerCaseId", onItem, "", "<item ref=\"p\" id=\"p\">amount</item>", kOk},
        {"IdBesideAnotherName", "", "", "<part Id=\"p\" xml:id=\"q\">amount</part>", kOk},
        // A verifier that applies no DTD, or is not told of ID, finds nothing.
        {"OnlyDeclared", onPart, "", "<part ref=\"p\">amount</part>", 5050},
        {"OnlyCapitalId", "", "", "<part ID=\"p\">amount</part>", 5050},
    };
    for (const auto& given : cases) {
        SCOPED_TRACE(given.name);
        const std::string text = given.doctype + byId(given.intruder + given.part);
        const Outcome ours = sign(text);
        EXPECT_EQ(ours.code, given.code);
        EXPECT_EQ(digestPhase(text).code, given.code);
        if (given.code == kOk) {
            EXPECT_TRUE(xmlsecAccepts(ours.xml));
            EXPECT_EQ(verify(ours.xml), kOk);
            EXPECT_FALSE(xmlsecAccepts(replaced(ours.xml, "amount", "Amount")));
            EXPECT_EQ(verify(replaced(ours.xml, "amount", "Amount")), kDigestMismatch);
        } else if (!given.intruder.empty()) {
            const std::string plain = given.doctype + byId(given.part);
            const auto intruded = [&](const Outcome& outcome) {
                EXPECT_EQ(outcome.code, kOk);
                return replaced(outcome.xml, "<doc>", "<doc>" + given.intruder);
            };
            EXPECT_EQ(verify(intruded(sign(plain))), 5050);
            EXPECT_EQ(signPhase(intruded(digestPhase(plain))).code, 5050);
            EXPECT_EQ(outsideSignerPhase(intruded(digestPhase(plain))).code, 5050);
        }
    }
}

TEST(InteropOfSeveralSignatures, EachIsSignedInTurnEvenInsideAnother) {
    const std::string inner = "<ds:Object>" + signature(reference("#v"), "", "Counter") + "</ds:Object>";
    const std::string first =
        replaced(signature(reference("#p"), inner, "A"), "<ds:SignatureValue/><ds:Object>",
                 "<ds:SignatureValue Id=\"v\"/><ds:Object>");
    std::string xml = "<doc>" + kPart + first + unprefixed(signature(reference("#A"), "", "B")) + "</doc>";
    for (const char* id : {"A", "Counter", "B"}) xml = sign(xml, {.id = id}).xml;
    for (const char* id : {"A", "Counter", "B"}) EXPECT_TRUE(xmlsecAccepts(xml, {}, id));
    EXPECT_EQ(verify(xml, {.id = "B"}), kOk);
}

}  // namespace
}  // namespace vela::xmltest
