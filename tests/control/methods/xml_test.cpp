// Each signature is made with the card and judged by xmlsec1.

#include "control/methods/filing.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using namespace std::literals;
using testing::HasSubstr;

// Without an argument the fixture uses the base's default card; the inherited constructor lets a
// derived fixture name another. The attachment is written before each test starts, as the
// templates refer to it by its bare name.
class Xml : public Methods {
protected:
    using Methods::Methods;

    /// The signature must hold, and no longer once the amount, in the document and in the attachment,
    /// changes.
    void expectGood(const std::string& bytes) {
        // Both places are changed at once, so that the same check serves a Reference to the
        // document and one to the attachment. The search text is ASCII and is found in Big5 and
        // GB2312 bytes as well. The attachment has to be put back, since a test calls this
        // repeatedly.
        EXPECT_TRUE(xmlsecAccepts(bytes)) << bytes;
        file("attachment.txt", "owed: 900");
        EXPECT_FALSE(xmlsecAccepts(replaced(bytes, "owed: 100", "owed: 900")));
        file("attachment.txt", kAttachment);
    }

    std::string sign(const Template& kind) {
        return page.text("VELA_XMLSignTemplate", kPin, kind.text(), "sig", 0);
    }

    // The literal's suffix keeps the zero byte, which makes 12 bytes in all. Together with the
    // line break it shows that the digest is made over the raw file, not over a text that was cut
    // or converted.
    static constexpr std::string_view kAttachment = "owed: 100\0\r\n"sv;
    const std::string attachment = file("attachment.txt", kAttachment);
    const std::string out = dir / "結果签.xml";
};

// Covers each place of the data, the encodings, both prefixes, the digests and the Manifest. The
// last template has characters that Big5 lacks, so its signed text can be encoded again only if
// they have become character references.
TEST_F(Xml, EachKindOfTemplateVerifiesAfterOnePassAndAfterTwo) {
    const Template kinds[] = {
        {.digest = kDsig + "sha1", .method = kDsig + "rsa-sha1"},
        {.uri = "#tax", .encoding = "Big5", .prefix = "ds"},
        {.uri = "#all", .encoding = "GB2312", .digest = kMore + "sha384", .method = kMore + "rsa-sha384"},
        {.uri = "attachment.txt", .prefix = "ds", .digest = kEnc + "sha512", .method = kMore + "rsa-sha512"},
        {.uri = "#tax", .digest = kMore + "sha224", .method = kMore + "rsa-md5", .inManifest = true},
        {.uri = "attachment.txt", .encoding = "Big5", .prefix = "ds", .inManifest = true},
        {.encoding = "Big5", .note = "中文 签 😀"},
    };
    // The first folder does not exist, so the attachment is found only if the search goes on to
    // the second.
    ASSERT_EQ(page.code("SetXMLReferenceDirs", dir / "absent," + dir.path()), 0);
    for (const Template& kind : kinds) {
        SCOPED_TRACE(kind.text());
        const std::string onePass = sign(kind);
        EXPECT_THAT(onePass, HasSubstr("中文"));
        // The method returns a text, while xmlsec1 reads bytes in the encoding that the XML
        // declaration names, so the result must be encoded first.
        expectGood(kind.encode(onePass));

        pc.faults.reset();
        const std::string digested = page.text("VELA_XMLCalcTemplateDigest", kind.text(), "sig");
        // The first phase only fills in digests, so it needs neither card nor PIN. Its base64
        // result is what the second phase signs.
        EXPECT_EQ(pc.faults.calls(), 0);
        expectGood(kind.encode(page.text("VELA_XMLSignTemplateDigest", kPin, digested, "sig", 0)));
    }
}

// The order of the calls matters: the template given as a text finds no attachment at first
// (5902), but does after a file method has read the template from the attachment's folder.
TEST_F(Xml, TheTenMethodsGiveOneResult) {
    // No folder is set: the attachment is found beside the template.
    const Template kind{.uri = "attachment.txt", .encoding = "Big5", .doctype = "<!DOCTYPE filing>\n"};
    EXPECT_EQ(page.code("VELA_XMLCalcTemplateDigest", kind.text(), "sig"), 5902);
    file("範本签.xml", kind.encode(kind.text()));
    // Wine shows the root folder as drive Z:, so the leading slash is dropped: "/tmp/x" becomes
    // "Z:\tmp/x", with both kinds of separator in one path.
    const std::string path = "Z:\\" + dir.path().substr(1) + "/範本签.xml";

    const std::string expected = page.text("VELA_XMLSignTemplateFile", kPin, path, "sig", 0);
    EXPECT_THAT(expected, HasSubstr("<!DOCTYPE filing>"));
    expectGood(kind.encode(expected));
    EXPECT_EQ(sign(kind), expected);
    EXPECT_EQ(page.call("VELA_XMLSignTemplateFile2File", kPin, path, out, "sig", 0).number(), 0);
    // The file holds the bytes in the template's own encoding, whereas the methods that return a
    // result give it as text.
    EXPECT_EQ(rig::readFile(out), kind.encode(expected));

    const std::string digested = page.text("VELA_XMLCalcTemplateFileDigest", path, "sig");
    EXPECT_EQ(page.text("VELA_XMLCalcTemplateDigest", kind.text(), "sig"), digested);
    EXPECT_EQ(page.text("VELA_XMLSignTemplateDigest", kPin, digested, "sig", 0), expected);
    // The file already holds the expected bytes from the call above. Without this line a method
    // that wrote nothing would pass.
    rig::writeFile(out, "old");
    EXPECT_EQ(page.call("VELA_XMLSignTemplateDigest2File", kPin, digested, out, "sig", 0).number(), 0);
    EXPECT_EQ(rig::readFile(out), kind.encode(expected));

    const std::pair<const char*, std::string> updates[] = {{"VELA_XMLSignTemplateUpdate", kind.text()},
                                                           {"VELA_XMLSignTemplateFileUpdate", path},
                                                           {"VELA_XMLSignTemplateDigestUpdate", digested}};
    // The updates take no PIN and depend on the kept login, so the same calls fail with 9111
    // before VELA_SignInit and give the common result after it.
    for (const auto& [method, source] : updates) EXPECT_EQ(page.code(method, source, "sig", 0), 9111);
    ASSERT_EQ(page.code("VELA_SignInit", kPin, 0), 0);
    for (const auto& [method, source] : updates) EXPECT_EQ(page.text(method, source, "sig", 0), expected);
}

// A kept digest must hold: one that does not is refused, and one that does stays as it is.
TEST_F(Xml, TheKeepFlagLeavesADigestValue) {
    // QUJD is base64 for the three bytes "ABC", which can never be a SHA-256 digest of 32 bytes.
    const std::string stale =
        replaced(Template{}.text(), "<DigestValue/>", "<DigestValue>QUJD</DigestValue>");
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, stale, "sig", 0x08000000), 5909);
    const std::string digested =
        fromBase64(page.text("VELA_XMLCalcTemplateDigest", Template{}.text(), "sig"));
    const std::string kept = page.text("VELA_XMLSignTemplate", kPin, digested, "sig", 0x08000000);
    expectGood(kept);
    // Cuts out the first digest: `at` is just behind the opening tag, and the value ends at the
    // next '<'. In "<DigestValue>QUJD</DigestValue>" that gives "QUJD".
    const auto at = digested.find("DigestValue>") + std::string_view{"DigestValue>"}.size();
    EXPECT_THAT(kept, HasSubstr(digested.substr(at, digested.find('<', at) - at)));
    // Without the flag the same stale value is no obstacle, because it is replaced by a new
    // digest.
    expectGood(page.text("VELA_XMLSignTemplate", kPin, stale, "sig", 0));
}

// Gives the Reference to "#tax" a default namespace in place of the prefix, while all around it
// keeps "ds". A search by the prefixed name would miss it and leave the digest QUJD, which xmlsec1
// would reject.
TEST_F(Xml, EveryReferenceOfTheNamespaceIsDigestedWhateverItsPrefix) {
    const auto withoutPrefix = [](std::string text) {
        const std::string opening = "<ds:Reference URI='#tax'>";
        const std::string closing = "</ds:Reference>";
        const auto at = text.find(opening);
        // Whatever it holds is replaced.
        text.replace(text.find(closing, at), closing.size(), "</Reference>");
        // 17 is the length of "<ds:DigestValue/>". Searching from `at` passes over the digest of
        // "#list", which comes earlier when there is a Manifest. The opening tag is changed last,
        // so that `at` still holds for the edits behind it.
        text.replace(text.find("<ds:DigestValue/>", at), 17, "<ds:DigestValue>QUJD</ds:DigestValue>");
        return text.replace(at, opening.size(), "<Reference xmlns='" + kDsig + "' URI='#tax'>");
    };
    for (const bool inManifest : {false, true}) {
        const std::string text =
            withoutPrefix(Template{.uri = "#tax", .prefix = "ds", .inManifest = inManifest}.text());
        SCOPED_TRACE(text);
        expectGood(page.text("VELA_XMLSignTemplate", kPin, text, "sig", 0));
    }
}

// Signing writes a new KeyInfo, so a digest of the old one cannot stay true. The Reference to
// "#key" is therefore digested again even under the keep flag, and its value QUJD does not count
// as stale.
TEST_F(Xml, NoKeptDigestCoversTheNewKeyInfo) {
    const std::string keyReference = "<Reference URI='#key'><DigestMethod Algorithm='" + kEnc +
                                     "sha256'/><DigestValue>QUJD</DigestValue></Reference>\n</SignedInfo>";
    const std::string text =
        replaced(replaced(Template{}.text(), "</SignedInfo>", keyReference), "<SignatureValue/>",
                 "<SignatureValue/><KeyInfo Id='key'><KeyName>old</KeyName></KeyInfo>");
    expectGood(page.text("VELA_XMLSignTemplate", kPin, text, "sig", 0x08000000));
    const std::string digested = page.text("VELA_XMLCalcTemplateDigest", text, "sig");
    expectGood(page.text("VELA_XMLSignTemplateDigest", kPin, digested, "sig", 0x08000000));
    // The second phase makes that digest anew, so the check before the PIN passes over it too.
    const std::string edited = replaced(fromBase64(digested), "<KeyName>old", "<KeyName>new");
    expectGood(page.text("VELA_XMLSignTemplateDigest", kPin, toBase64(edited), "sig", 0));
}

TEST_F(Xml, OnlyASignatureOfTheNamespaceIsLeftOutOfTheDocument) {
    // An element called Signature in a foreign namespace is plain content, so the digest must
    // cover it; changing its amount below has to break the signature.
    const Template kind{.furtherParts =
                            "<Signature xmlns='urn:b'><SignedInfo>pay 1000</SignedInfo></Signature>\n"};
    const std::string bytes = sign(kind);
    expectGood(bytes);
    EXPECT_FALSE(xmlsecAccepts(replaced(bytes, "pay 1000", "pay 9000")));

    // One of the namespace that is not a Signature would be left out too, and its text could change unseen.
    const std::string lookAlike =
        Template{.furtherParts = "<ds:Signature xmlns:ds='" + kDsig + "'>pay 1000</ds:Signature>\n"}.text();
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, lookAlike, "sig", 0), 5080);
    EXPECT_EQ(page.code("VELA_XMLCalcTemplateDigest", lookAlike, "sig"), 5080);
}

TEST_F(Xml, ADoctypeAfterACommentStaysForTheTemplateThatUsesIt) {
    // The note uses the entity that the DOCTYPE declares, so the template can only be read if the
    // declaration survives, though a comment stands before it.
    const Template kind{.doctype = "<!-- filed -->\n<!DOCTYPE filing [<!ENTITY owed 'owed'>]>\n"};
    const std::string bytes = page.text("VELA_XMLSignTemplate", kPin,
                                        replaced(kind.text(), "note='中文'", "note='&owed;'"), "sig", 0);
    // The template has a bare line feed after the comment, and the result has a carriage return
    // before it.
    EXPECT_THAT(bytes, HasSubstr("<!-- filed -->\r\n<!DOCTYPE filing"));
    expectGood(bytes);
}

// The card signs only what a verifier will accept. The session logs in before the engine reads the text.
TEST_F(Xml, TheSecondPhaseRefusesATextChangedAfterTheFirst) {
    const std::string digested =
        fromBase64(page.text("VELA_XMLCalcTemplateDigest", Template{}.text(), "sig"));
    const std::string altered = replaced(digested, "owed: 100", "owed: 900");
    // Guards the test itself: if the amount were not found, nothing would be altered and the
    // refusal below would have another cause.
    ASSERT_NE(altered, digested);
    pc.faults.reset();
    EXPECT_EQ(page.code("VELA_XMLSignTemplateDigest", kPin, toBase64(altered), "sig", 0), 5909);
    EXPECT_EQ(pc.faults.calls("C_Sign"), 0);
    EXPECT_EQ(pc.faults.calls("C_Login"), 0);
    expectGood(page.text("VELA_XMLSignTemplateDigest", kPin, toBase64(digested), "sig", 0));
}

// In the first template 签 stands in a comment, where a character reference has no meaning, so Big5
// cannot hold it and the result is 5002. In an attribute or in text the same character is
// accepted. The plain template is not base64, which the second phase requires, hence 5008.
TEST_F(Xml, AnUnusableTemplateIsRefusedBeforeTheCardIsTouched) {
    const std::string inComment = Template{.encoding = "Big5", .doctype = "<!-- 签 -->"}.text();
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, inComment, "sig", 0), 5002);
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, Template{.encoding = ""}.text(), "sig", 0), 5002);
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, Template{}.text(), "", 0), 5005);
    EXPECT_EQ(page.code("VELA_XMLSignTemplateDigest", kPin, Template{}.text(), "sig", 0), 5008);
    EXPECT_EQ(page.code("VELA_XMLSignTemplateFile", kPin, dir / "absent", "sig", 0), 5902);
    EXPECT_EQ(page.code("VELA_XMLSignTemplateFile2File", kPin, attachment, nullptr, "sig", 0), 5005);
    EXPECT_EQ(pc.faults.calls(), 0);
}

// A PIN is neither asked for nor tried for a template that no card could make signable.
TEST_F(Xml, ARefusedTemplateCostsNoLoginAndShowsNoDialog) {
    const std::string good = Template{}.text();
    // The codes tell the reasons apart. 5050 means that an Id or a Reference leads to no single
    // element, so two parts with the Id "tax" fail like "#nothing". 7717, 7718 and 7719 are for an
    // unknown canonicalization, signature method and digest method. 5004 covers References to the
    // signature's own parts and a transform that is not supported. 5080 is for a document that
    // cannot be accepted as it is.
    const struct {
        std::string text;
        int code;
        int inSecondPhase;  ///< Which holds the template as it is, its DigestValues empty.
    } cases[] = {
        {"<filing>", 5080, 5080},
        {Template{.furtherParts = "<ds:Signature xmlns:ds='" + kDsig + "'>pay 1000</ds:Signature>\n"}.text(),
         5080, 5080},
        {replaced(good, "<SignatureValue/>", "<SignatureValue/><SignatureValue/>"), 5080, 5080},
        {replaced(good, "'sig'", "'other'"), 5050, 5050},
        {replaced(good, "REC-xml-c14n-20010315", "xml-exc-c14n"), 7717, 7717},
        {Template{.method = kMore + "ecdsa-sha256"}.text(), 7718, 7718},
        {Template{.digest = kMore + "md5"}.text(), 7719, 7719},
        {Template{.encoding = "ISO-8859-1"}.text(), 5080, 5080},
        {Template{.uri = "#nothing"}.text(), 5050, 5050},
        {Template{.uri = "#tax", .furtherParts = "<part Id='tax'/>\n"}.text(), 5050, 5050},
        // Its data lies outside the document, where the second phase looks for none.
        {replaced(Template{.uri = "#tax"}.text(), " URI='#tax'", ""), 5050, 5909},
        {Template{.uri = "#sig"}.text(), 5004, 5004},
        {replaced(Template{.uri = "#v"}.text(), "<SignatureValue/>", "<SignatureValue Id='v'/>"), 5004, 5004},
        {replaced(good, kDsig + "enveloped-signature", "http://www.w3.org/TR/1999/REC-xpath-19991116"), 5004,
         5004},
        {replaced(Template{.uri = "#tax"}.text(), " URI='#tax'", " xmlns:f='urn:f' f:URI='#all' URI='#tax'"),
         5080, 5080},
        {Template{.uri = "#a b", .furtherParts = "<part Id='a b'/>\n"}.text(), 5050, 5050},
        {Template{.doctype = "<!DOCTYPE filing [<!ENTITY % outside SYSTEM 'outside.dtd'> %outside;]>\n"}
             .text(),
         5080, 5080},
    };
    rig::writeFile(out, "old");
    for (const auto& [text, code, inSecondPhase] : cases) {
        SCOPED_TRACE(text);
        const std::string path = file("in.xml", text);
        const std::string digested = toBase64(text);
        // With an empty PIN the control would have to ask, and no driver stands ready to answer a
        // dialog. The refusal must therefore come before the prompt as well as before the login.
        for (const char* pin : {kPin, ""}) {
            SCOPED_TRACE(*pin ? "with the PIN" : "without a PIN");
            EXPECT_EQ(page.code("VELA_XMLSignTemplate", pin, text, "sig", 0), code);
            EXPECT_EQ(page.code("VELA_XMLSignTemplateFile", pin, path, "sig", 0), code);
            EXPECT_EQ(page.code("VELA_XMLSignTemplateFile2File", pin, path, out, "sig", 0), code);
            EXPECT_EQ(page.code("VELA_XMLSignTemplateDigest", pin, digested, "sig", 0), inSecondPhase);
            EXPECT_EQ(page.code("VELA_XMLSignTemplateDigest2File", pin, digested, out, "sig", 0),
                      inSecondPhase);
        }
        EXPECT_EQ(pc.faults.calls(), 0);
    }
    EXPECT_EQ(rig::readFile(out), "old");

    expectGood(sign(Template{}));
    EXPECT_EQ(page.code("VELA_XMLSignTemplateFile2File", kPin, file("in.xml", good), out, "sig", 0), 0);
    expectGood(rig::readFile(out));
    // The counters were not reset after the refusals, so these two logins are exactly those of the
    // two good templates: no refused one has added any.
    EXPECT_EQ(pc.faults.logins(), 2);
}

// The control writes the template in Big5 under any name but UTF-8's and GB2312's, so a parser that reads it
// in the encoding that it names reads other characters unless it is ASCII.
TEST_F(Xml, ATemplateThatWouldReadOtherwiseIsRefused) {
    // Names the parser knows pass when the text is ASCII, as windows-1252 does. ISO-8859-1 and
    // Shift_JIS have the Chinese note against them, and an unknown name is refused even with an
    // ASCII note.
    const std::pair<Template, int> cases[] = {
        {{.encoding = "ISO-8859-1"}, 5080},
        {{.encoding = "Shift_JIS"}, 5080},
        {{.encoding = "x-unknown", .note = "note"}, 5080},
        {{.encoding = "windows-1252", .note = "note"}, 0},
    };
    for (const auto& [kind, code] : cases) {
        SCOPED_TRACE(kind.encoding);
        if (code != 0) {
            EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, kind.text(), "sig", 0), code);
            EXPECT_EQ(page.code("VELA_XMLCalcTemplateDigest", kind.text(), "sig"), code);
        } else {
            // encode() falls back to UTF-8 for this name, which gives the same bytes because the
            // whole text is ASCII.
            expectGood(kind.encode(sign(kind)));
        }
    }
}

TEST_F(Xml, AFailureLeavesTheOutputFileAsItWas) {
    // The last case differs from the others: its signature method is a known one, but it does not
    // fit the card's RSA key, which gives 5043. The note "\xFF" is not valid UTF-8.
    const std::pair<std::string, int> cases[] = {
        {"<filing>", 5080},
        {Template{.note = "\xFF"}.text(), 5080},
        {Template{.uri = "#nothing"}.text(), 5050},
        {replaced(Template{}.text(), "'sig'", "'other'"), 5050},
        {Template{.method = kDsig + "dsa-sha1"}.text(), 5043},
    };
    rig::writeFile(out, "old");
    for (const auto& [text, code] : cases)
        EXPECT_EQ(page.code("VELA_XMLSignTemplateFile2File", kPin, file("in.xml", text), out, "sig", 0), code)
            << text;
    EXPECT_EQ(rig::readFile(out), "old");

    const std::string good = file("in.xml", Template{}.text());
    // Here the template is good and only the output's folder is absent. The session must be closed
    // on this path too.
    EXPECT_EQ(page.code("VELA_XMLSignTemplateFile2File", kPin, good, dir / "absent/out", "sig", 0), 5903);
    EXPECT_EQ(pc.faults.openSessions(), 0);
}

// Runs with a card whose key is on an elliptic curve, in place of the RSA card of the other tests.
class EcCard : public Xml {
protected:
    EcCard() : Xml("ec256") {}
};

// The card itself works, as the signed data shows. The XML template asks for an RSA method, so it
// gets 5043, the same code as a DSA method on the RSA card.
TEST_F(EcCard, SignsDataButNoXml) {
    EXPECT_EQ(verified(page.text("VELA_SignData", kPin, "text", "", 0, 4)), "text");
    EXPECT_EQ(page.code("VELA_XMLSignTemplate", kPin, Template{}.text(), "sig", 0), 5043);
}

}  // namespace
}  // namespace vela::test
