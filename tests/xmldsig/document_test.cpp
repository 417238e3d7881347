// Loading, writing back and canonicalising.
#include <libxml/parserInternals.h>

#include "xmldsig/documents/by_name.h"
#include "xmldsig/helpers.h"
#include "xmldsig/text/xml_text.h"

namespace vela::xmltest {
namespace {

std::string repeated(const std::string& text, int count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

// The length goes along with the text, so a zero byte inside it reaches the parser instead of
// ending the text.
int loading(const std::string& text) {
    DsigPtr document;
    return XmlDsig_NewDocument(lengthOf(text), text.data(), 0, outPtr(document));
}

std::string withoutSignatures(const std::string& text) {
    RuntimeText xml;
    EXPECT_EQ(XmlDsig_GetDocumentXml(text.c_str(), outPtr(xml)), kOk);
    return std::string{textOf(xml.get())};
}

TEST(Document, RefusesTextThatDoesNotLoad) {
    const std::string big5 = declaration("Big5");
    // Besides broken markup, these hold bytes that their encoding does not define. ED A0 80 would
    // be the surrogate U+D800, which is no XML character. In GB2312 both bytes of a pair lie
    // between A1 and FE, which rules out 98 8D and A1 40, while AA A1 and A2 A1 are in range but
    // unassigned.
    const std::string texts[] = {
        "plain",
        "<a>",
        "<a/><b/>",
        "<p:a/>",
        "<a>&undeclared;</a>",
        std::string{"<a/>\0<b/>", 9},
        "<a>\xA4\xFD</a>",
        "<a>\xED\xA0\x80</a>",
        big5 + "<a>\xA4 </a>",
        big5 + "<a>\xFF</a>",
        big5 + "<a>\x80</a>",
        declaration("GB2312") + "<a>\xCD</a>",
        declaration("GB2312") + "<a>\x98\x8D</a>",
        declaration("GB2312") + "<a>\xA1\x40</a>",
        declaration("GB2312") + "<a>\xAA\xA1</a>",
        declaration("GB2312") + "<a>\xA2\xA1</a>",
        big5 + "<a>\x81\x40</a>",
        rig::readFile(VELA_XMLDSIG_CASES "/gbk-in-gb2312.xml"),
        // Spelt out, as the output spells it, each of these namespace names would be refused.
        "<!DOCTYPE a [<!ATTLIST a xmlns CDATA '&#38;urn:x'>]><a/>",
        "<!DOCTYPE a [<!ATTLIST b xmlns:n CDATA 'urn:x y'>]><a><b/></a>",
        "<!DOCTYPE a [<!ATTLIST a xmlns:xml CDATA 'urn:x'>]><a/>",
        "<!DOCTYPE a [<!ATTLIST a xmlns:n CDATA 'http://www.w3.org/XML/1998/namespace'>]><a/>",
        "<!DOCTYPE a [<!ATTLIST a xml: CDATA 'v'>]><a/>",
    };
    for (const std::string& text : texts) EXPECT_EQ(loading(text), 5080) << text;
    EXPECT_EQ(loading(declaration("") + "<a/>"), 5090);

    DsigPtr document;
    // The given length decides, not the terminating zero: five bytes leave "<a></", which is
    // incomplete, and four leave "<a/>" without the junk after it.
    EXPECT_EQ(XmlDsig_NewDocument(5, "<a></a>", 0, outPtr(document)), 5080);
    EXPECT_EQ(XmlDsig_NewDocument(4, "<a/>junk", 0, outPtr(document)), kOk);
}

TEST(Document, LoadsNothingFromOutside) {
    const rig::TempDir folder;
    rig::writeFile(folder / "secret", "secret");
    rig::writeFile(folder / "outer.dtd", "<!ATTLIST a b CDATA 'secret'><!ENTITY e 'secret'>");
    const std::string secret = " SYSTEM '" + folder / "secret" + "'";
    const std::string dtd = " SYSTEM '" + folder / "outer.dtd" + "'";

    // The outside file is reached directly, then through an internal entity, then as a parameter
    // entity, then as the external subset. Each use is refused, the last because e stays
    // undeclared when the subset is not read.
    EXPECT_EQ(loading("<!DOCTYPE a [<!ENTITY e" + secret + ">]><a>&e;</a>"), 5080);
    EXPECT_EQ(loading("<!DOCTYPE a [<!ENTITY e" + secret + "><!ENTITY f '&e;'>]><a>&f;</a>"), 5080);
    EXPECT_EQ(loading("<!DOCTYPE a [<!ENTITY % p" + dtd + ">%p;]><a/>"), 5080);
    EXPECT_EQ(loading("<!DOCTYPE a" + dtd + "><a>&e;</a>"), 5080);
    // Merely declaring outside files is allowed. The root comes back without the attribute b that
    // outer.dtd would have given it.
    EXPECT_THAT(withoutSignatures("<!DOCTYPE a" + dtd + " [<!ENTITY e" + secret + ">]><a/>"),
                testing::EndsWith("]><a/>\r\n"));
}

TEST(Document, BoundsDepthAndGrowth) {
    const auto nested = [](int depth, const std::string& inner = "") {
        return repeated("<a>", depth) + inner + repeated("</a>", depth);
    };
    // Each level refers ten times to the one before, so e9 leads to 10^9 uses of e0. As e0 is
    // empty, the text never grows, and a limit on output size alone would not stop it. In the
    // parameter entities "&#37;" stands for "%", since a direct reference is not allowed inside a
    // declaration of the internal subset.
    std::string laughs = "<!ENTITY e0 ''>";
    std::string parameters = "<!ENTITY % e0 '<!-- -->'>";
    for (int i = 1; i <= 9; ++i) {
        const std::string before = "e" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY e" + std::to_string(i) + " '" + repeated("&" + before, 10) + "'>";
        parameters += "<!ENTITY % e" + std::to_string(i) + " '" + repeated("&#37;" + before, 10) + "'>";
    }
    const std::string large = "'" + std::string(20'000, 'x') + "'";
    // The three cases with the large value would grow to 400, 200 and 200 million characters; the
    // third needs no reference at all, as the default attribute is added to each element. Next
    // come two entities that refer to each other, and an entity 200 deep used at depth 200, where
    // neither half alone passes the limit of 256.
    const std::pair<std::string, std::string> cases[] = {
        {laughs, "<a>&e9;</a>"},
        {parameters + "%e9;", "<a/>"},
        {"<!ENTITY e " + large + "><!ENTITY f '&e;&e;'>", nested(1, repeated("<a>&f;</a>", 10'000))},
        {"<!ENTITY e " + large + ">", nested(1, repeated("<a b='&e;'/>", 10'000))},
        {"<!ATTLIST a b CDATA " + large + ">", nested(1, repeated("<a/>", 10'000))},
        {"<!ENTITY e '&f;'><!ENTITY f '&e;'>", "<a>&e;</a>"},
        {"<!ENTITY e '" + nested(200) + "'>", nested(200, "&e;")},
        {"<!ENTITY e '<b/>'>", "<a xmlns='urn:lost'>&e;</a>"},
    };
    for (const auto& [subset, root] : cases) {
        EXPECT_EQ(loading("<!DOCTYPE a [" + subset + "]>" + root), 5080) << subset.substr(0, 60);
    }
    EXPECT_EQ(loading(nested(256)), kOk);
    EXPECT_EQ(loading(nested(257)), 5080);
    EXPECT_EQ(loading(nested(100'000)), 5080);
    // Size that the text really has is no growth: 10,500,000 characters load, though libxml2 by
    // default stops a text node at 10,000,000.
    EXPECT_EQ(loading(nested(1, repeated(std::string(1000, 'x'), 10'500))), kOk);
}

TEST(Document, IsWrittenBackInItsOwnEncodingWithCrLf) {
    const std::string text =
        "<?xml version='1.0' encoding='Big5' standalone='yes'?>\n<王 a=\"&#10;\">\n 許&#13;";
    // A bare CR counts as a line end and comes out as CRLF, while "&#10;" and "&#13;" stay
    // character references, since written raw they would be read back as other characters. A line
    // end is added after the root and after the comment.
    EXPECT_EQ(withoutSignatures(inEncoding(text + signature(reference("")) + "\r</王><!--\n-->", "BIG5")),
              inEncoding(replaced(text, "\n", "\r\n") + "\r\n</王>\r\n<!--\r\n-->\r\n", "BIG5"));
}

TEST(Document, CountsOnlyRealSignatures) {
    // Namespace and exact case decide, not the prefix. The Signature inside ds:Object goes with
    // the one around it and is not counted, which leaves that outer one and the unprefixed one.
    const std::string text =
        "<doc><signature/><Signature xmlns='urn:b'>" +
        signature(reference(""), "<ds:Object>" + signature(reference("")) + "</ds:Object>") +
        "</Signature><SIGNATURE><SignedInfo/></SIGNATURE>" + unprefixed(signature(reference(""))) + "</doc>";
    int count = 0;
    EXPECT_EQ(XmlDsig_CountSignatures(text.c_str(), &count), kOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(withoutSignatures(text),
              "<doc><signature/><Signature "
              "xmlns=\"urn:b\"></Signature><SIGNATURE><SignedInfo/></SIGNATURE></doc>\r\n");

    // Only a Signature may be left out: this one would hide its text.
    RuntimeText xml;
    const std::string lookAlike = "<doc><Signature xmlns='" + kDsig + "'>pay 1000</Signature></doc>";
    EXPECT_EQ(XmlDsig_GetDocumentXml(lookAlike.c_str(), outPtr(xml)), 5080);
    // Nor may one without a Reference, which no call is to complete here.
    EXPECT_EQ(XmlDsig_GetDocumentXml(("<doc>" + signature("") + "</doc>").c_str(), outPtr(xml)), 5080);
}

TEST(Document, NeitherHeedsNorDisturbsTheHostsSettings) {
    int heard = 0;
    const xmlStructuredErrorFunc listen = [](void* count, xmlError*) { ++*static_cast<int*>(count); };
    xmlSetStructuredErrorFunc(&heard, listen);
    // This tells libxml2 to drop blank text by default, so the spaces in the next check survive
    // only if the engine parses with options of its own.
    xmlKeepBlanksDefault(0);

    EXPECT_EQ(withoutSignatures("<a> <b/> </a>"), "<a> <b/> </a>\r\n");
    EXPECT_EQ(loading("<a>"), 5080);
    EXPECT_EQ(sign("<doc>" + signature(reference("#o"), "<ds:Object Id='o' xmlns='a b:'/>") + "</doc>").code,
              5080);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(xmlStructuredError, listen);
    // These calls return the previous value: 0 shows that the setting made above is still in
    // place, and the same call puts back 1.
    EXPECT_EQ(xmlKeepBlanksDefault(1), 0);
    EXPECT_EQ(xmlSubstituteEntitiesDefault(0), 0);
    // The handler holds the address of a local variable, so it must be gone before the test
    // returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(Document, SelectsByNameAndPosition) {
    DocumentPtr document;
    ASSERT_EQ(
        dsigLoadSignatureXml("<r xmlns:n='urn:n'><n:a/><a/><n:a b='1'>x<!--c--></n:a><z/></r>", document),
        kOk);
    std::string out;
    // Positions count from 0 among matching elements only, so 1 is the second n:a and the plain a
    // between them is skipped. Its output gains the xmlns:n declared on the root, and position 2
    // finds nothing.
    EXPECT_EQ(dsigC14nElementByName(*document, kDsigC14nWithComments, 1, "urn:n", "a", out), kOk);
    EXPECT_EQ(out, "<n:a xmlns:n=\"urn:n\" b=\"1\">x<!--c--></n:a>");
    EXPECT_EQ(dsigC14nElementByName(*document, kDsigC14n, 2, "urn:n", "a", out), 5050);
    EXPECT_EQ(dsigC14nCollectSubtree(document->root(), false).size(), 7u);

    // The first inner a inherits urn:n and counts; the second has its namespace cleared and does
    // not.
    EXPECT_EQ(dsigC14nCountElements(u"<a xmlns='urn:n'><a/><a xmlns=''/></a>", "urn:n", "a"), 2);
    EXPECT_EQ(dsigC14nCountElements(u"<a/>", "", ""), -1);
}

}  // namespace
}  // namespace vela::xmltest
