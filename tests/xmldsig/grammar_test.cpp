// What a Signature may hold, element by element, on every way that reads one; xmlsec1 judges what signs.
#include <functional>

#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

// The first Reference covers the part that holds this text, so changing it to "pay 9000" after
// signing must break the signature. The foreign elements and text shapes carry it too.
const std::string kWord = "pay 1000";
const std::string kXPathId = "http://www.w3.org/TR/1999/REC-xpath-19991116";

// The element is written with a separate closing tag although it is empty, because `first` and
// `last` put content between the two tags and `element` looks for the closing one.
std::string method(const std::string& name, const std::string& algorithm) {
    return "<ds:" + name + " Algorithm=\"" + algorithm + "\"></ds:" + name + ">";
}

std::string part(const std::string& name, const std::string& content = "") {
    return "<ds:" + name + ">" + content + "</ds:" + name + ">";
}

// Every element of the table once, each written open so that something can be put inside it.
const std::string kDigest = method("DigestMethod", kSha256) + part("DigestValue");
const std::string kTransforms = part("Transforms", method("Transform", kC14n));
// This Reference points at the Object and has no Transforms. It has its own name because a shape
// that drops the Object or empties SignedInfo of References must drop it as well.
const std::string kObjectReference =
    "<ds:Reference URI=\"#o\" Type=\"" + kDsig + "Object\">" + kDigest + "</ds:Reference>";
// The Reference to "#p" comes before the one to "#o", so a helper asked for the first Reference,
// DigestMethod or DigestValue works on "#p". These strings are built at startup in the order they
// stand, so each must come after those it uses.
const std::string kSignedInfo =
    part("SignedInfo", method("CanonicalizationMethod", kC14n) +
                           method("SignatureMethod", kMore + "rsa-sha256") + "<ds:Reference URI=\"#p\">" +
                           kTransforms + kDigest + "</ds:Reference>" + kObjectReference);
// The Manifest repeats Reference, DigestMethod and DigestValue after SignedInfo has used them, so
// the helpers reach these later copies only through `within`. The Target "#S" is the Id that
// `kSignature` gives itself.
const std::string kObject =
    "<ds:Object Id=\"o\" MimeType=\"text/xml\" Encoding=\"urn:e\">"
    "<ds:Manifest Id=\"m\"><ds:Reference URI=\"#q\">" +
    kDigest +
    "</ds:Reference></ds:Manifest><ds:SignatureProperties Id=\"ps\">"
    "<ds:SignatureProperty Target=\"#S\">at noon</ds:SignatureProperty>"
    "</ds:SignatureProperties></ds:Object>";
const std::string kSignature = "<ds:Signature xmlns:ds=\"" + kDsig + "\" Id=\"S\">" + kSignedInfo +
                               part("SignatureValue") + part("KeyInfo", part("KeyName", "k")) + kObject +
                               "</ds:Signature>";
// SignedInfo refers to "p" alone of these two; "q" is what the Manifest's Reference names.
const std::string kBody = "<part Id=\"p\">" + kWord + "</part><part Id=\"q\">one</part>";
const std::string kGood = "<doc>" + kBody + kSignature + "</doc>";

/// Replaces the first `from` only.
std::string once(std::string text, const std::string& from, const std::string& to) {
    // A pattern that is not found fails the test and prints itself. Otherwise the text would come
    // back unchanged, and a shape would quietly test the plain template instead of its change.
    const auto at = text.find(from);
    EXPECT_NE(at, text.npos) << from;
    return at == text.npos ? text : text.replace(at, from.size(), to);
}

/// The first element of this name, from its opening tag to its closing one.
std::string element(const std::string& text, const std::string& name) {
    const std::string closing = "</ds:" + name + ">";
    // The character after the name tells Transform from Transforms and Signature from
    // SignatureMethod. A tag without attributes is preferred wherever it stands, even behind an
    // earlier one with attributes. If the text has neither form, `substr` gets `npos` and throws
    // `std::out_of_range`.
    const auto begin = text.find("<ds:" + name + (text.find("<ds:" + name + ">") != text.npos ? ">" : " "));
    // The element ends at the first closing tag of its name, so one nested in another of the same
    // name would be cut short.
    return text.substr(begin, text.find(closing, begin) + closing.size() - begin);
}

/// `what` as the first child of the first element of this name, and as its last.
std::string first(const std::string& name, const std::string& what, const std::string& text = kGood) {
    const std::string whole = element(text, name);
    // The opening tag is taken to end at the first '>', so no attribute value of the element may
    // contain that character.
    const auto end = whole.find('>') + 1;
    return once(text, whole, whole.substr(0, end) + what + whole.substr(end));
}
std::string last(const std::string& name, const std::string& what, const std::string& text = kGood) {
    // The first closing tag of a name belongs to its first element as long as none of that name is
    // nested in another. The '>' in the pattern keeps Signature from matching SignatureValue.
    return once(text, "</ds:" + name + ">", what + "</ds:" + name + ">");
}

// The copy stands right after the original and repeats its attributes. An element with an Id would
// therefore give the document the same Id twice, which the names doubled below do not have.
std::string doubled(const std::string& name, const std::string& text = kGood) {
    const std::string whole = element(text, name);
    return once(text, whole, whole + whole);
}
std::string missing(const std::string& name, const std::string& text = kGood) {
    return once(text, element(text, name), "");
}
/// The first element of `name` moved to just after the first element of `after`.
std::string moved(const std::string& name, const std::string& after, const std::string& text = kGood) {
    const std::string whole = element(text, name);
    // The element is cut out before the anchor is sought, so the anchor cannot be found inside the
    // part being moved. Moving DigestMethod after DigestValue leaves the "#p" Reference with its
    // Transforms, then DigestValue, then DigestMethod.
    const std::string rest = once(text, whole, "");
    const std::string anchor = element(rest, after);
    return once(rest, anchor, anchor + whole);
}

/// `change` made inside the first element of this name only.
std::string within(const std::string& name, const std::function<std::string(const std::string&)>& change) {
    // The change sees the text of this element alone. For Manifest, "the first Reference" is then
    // the one to "#q", where a search through the whole document would stop at "#p" in SignedInfo.
    const std::string whole = element(kGood, name);
    return once(kGood, whole, change(whole));
}

const std::string kForeign = "<f:x xmlns:f=\"urn:f\">" + kWord + "</f:x>";
// The prefix is not declared here, so this must be put where the Signature's own declaration of
// "ds" reaches.
const std::string kUnknown = "<ds:Other/>";

struct Shape {
    std::string name;
    std::string text;
};

// Each element by the schema of XML-Signature: what it may hold beside its own children.
struct Holder {
    const char* name;
    bool foreign;
    bool unknown;  ///< An element of the namespace that the schema does not declare.
    // Whether characters other than white space may stand in it. White space is allowed even where
    // this is false, as the CommentsAndWhiteSpace shape shows for SignedInfo and Reference.
    bool text;
};
// Each row makes five shapes, or three for DigestValue and SignatureValue: 13 × 5 + 2 × 3 = 71. A
// flag decides which list a shape joins, so a wrong flag makes a test expect the opposite result.
constexpr Holder kHolders[] = {
    {"Signature", false, false, false},
    {"SignedInfo", false, false, false},
    {"CanonicalizationMethod", true, true, true},
    {"SignatureMethod", true, false, true},
    {"Reference", false, false, false},
    {"Transforms", false, false, false},
    {"Transform", true, false, true},
    {"DigestMethod", true, false, true},
    {"DigestValue", false, false, true},
    {"SignatureValue", false, false, true},
    {"KeyInfo", true, false, true},
    {"Object", true, true, true},
    {"Manifest", false, false, false},
    {"SignatureProperties", false, false, false},
    {"SignatureProperty", true, false, true},
};

/// What the grammar refuses, and what it allows.
std::pair<std::vector<Shape>, std::vector<Shape>> shapes() {
    // Each shape here starts from `kGood`, which the AsWritten shape requires to sign, so a
    // refusal is due to the change. NoReference has to remove both References of SignedInfo, since
    // one left over would satisfy the grammar.
    std::vector<Shape> refused = {
        // Look-alikes beside the real Signature, whose data they would leave.
        {"TextOnly",
         once(kGood, kSignature,
              "<ds:Signature xmlns:ds=\"" + kDsig + "\">" + kWord + "</ds:Signature>" + kSignature)},
        {"OnlySignedInfo",
         once(kGood, kSignature,
              "<ds:Signature xmlns:ds=\"" + kDsig + "\">" + part("SignedInfo", part("Reference", kWord)) +
                  "</ds:Signature>" + kSignature)},
        {"OnlySignatureValue", once(kGood, kSignature,
                                    "<ds:Signature xmlns:ds=\"" + kDsig + "\">" +
                                        part("SignatureValue", kWord) + "</ds:Signature>" + kSignature)},
        {"Unprefixed",
         once(kGood, kSignature,
              kSignature + "<Signature xmlns=\"" + kDsig + "\"><amount>" + kWord + "</amount></Signature>")},
        {"InsideThePart",
         once(kGood, kWord, kWord + "<d:Signature xmlns:d=\"" + kDsig + "\"><d:SignedInfo/></d:Signature>")},
        // Parts doubled, missing and out of order.
        {"NoReference", replaced(replaced(kGood, element(kGood, "Reference"), ""), kObjectReference, "")},
        {"TwoSignedInfos", doubled("SignedInfo")},
        {"TwoSignatureValues", doubled("SignatureValue")},
        {"TwoKeyInfos", doubled("KeyInfo")},
        {"TwoCanonicalizationMethods", doubled("CanonicalizationMethod")},
        {"TwoSignatureMethods", doubled("SignatureMethod")},
        {"TwoTransforms", doubled("Transforms")},
        {"TwoDigestMethods", doubled("DigestMethod")},
        {"TwoDigestValues", doubled("DigestValue")},
        {"NoSignedInfo", missing("SignedInfo")},
        {"NoSignatureValue", missing("SignatureValue")},
        {"NoCanonicalizationMethod", missing("CanonicalizationMethod")},
        {"NoSignatureMethod", missing("SignatureMethod")},
        {"NoDigestMethod", missing("DigestMethod")},
        {"NoDigestValue", missing("DigestValue")},
        {"NoTransform", missing("Transform")},
        {"SignatureValueFirst", moved("SignedInfo", "SignatureValue")},
        {"KeyInfoLast", moved("KeyInfo", "Object")},
        {"SignatureMethodFirst", moved("CanonicalizationMethod", "SignatureMethod")},
        {"DigestValueFirst", moved("DigestMethod", "DigestValue")},
        {"TransformsLast", moved("Transforms", "DigestValue")},
        {"ObjectInSignedInfo", last("SignedInfo", part("Object"))},
        {"SignaturePropertyInAManifest", last("Manifest", part("SignatureProperty"))},
        {"ElementInADigestValue", first("DigestValue", part("X"))},
        {"ElementInASignatureValue", first("SignatureValue", "<f:v xmlns:f=\"urn:f\"/>")},
        {"ForeignTransform", last("Transforms", "<f:Transform xmlns:f=\"urn:f\" Algorithm=\"" + kXPathId +
                                                    "\"><f:XPath>self::text()</f:XPath></f:Transform>")},
        {"AnotherPrefixWithin", first("Reference", "<x:Other xmlns:x=\"" + kDsig + "\"/>")},
        {"TwoDigestValuesInAManifest",
         within("Manifest", [](const std::string& manifest) { return doubled("DigestValue", manifest); })},
        {"ForeignInAReferenceOfAManifest",
         within("Manifest",
                [](const std::string& manifest) { return last("Reference", kForeign, manifest); })},
        {"UnknownInAReferenceOfAManifest",
         within("Manifest",
                [](const std::string& manifest) { return first("Reference", kUnknown, manifest); })},
    };
    // NoKeyInfoNorObject first removes the Reference to "#o", which would otherwise point at an
    // Object that is gone.
    std::vector<Shape> allowed = {
        {"AsWritten", kGood},
        {"SecondSignature", once(kGood, kSignature, kSignature + signature(reference("#q"), "", "T"))},
        {"NoKeyInfoNorObject", missing("Object", missing("KeyInfo", once(kGood, kObjectReference, "")))},
        {"NoTransforms", missing("Transforms")},
        {"TwoTransformsInOne", doubled("Transform")},
        {"TwoObjects", once(kGood, kObject, kObject + part("Object", kForeign))},
        {"ManifestAfterProperties", moved("Manifest", "SignatureProperties")},
        {"IdsOnEveryPart",
         [] {
             std::string text = kGood;
             for (const std::string name : {"SignedInfo", "SignatureValue", "KeyInfo", "Reference URI=\"#p\"",
                                            "SignatureProperty Target=\"#S\""}) {
                 // The attribute in a name picks the element, and the Id is made from what
                 // precedes the space. `Reference URI="#p"` gets the Id "id-Reference"; for
                 // "KeyInfo" the search gives `npos`, so the whole name is used.
                 text = once(text, "<ds:" + name,
                             "<ds:" + name + " Id=\"id-" + name.substr(0, name.find(' ')) + "\"");
             }
             return text;
         }()},
        {"CommentsAndWhiteSpace",
         replaced(replaced(kGood, "</ds:SignedInfo>", "\n <!-- c --> </ds:SignedInfo>"),
                  "<ds:Reference URI=\"#p\">", "<ds:Reference URI=\"#p\">\r\n\t")},
        {"XPathInATransform", once(kGood, method("Transform", kC14n),
                                   method("Transform", kC14n) + "<ds:Transform Algorithm=\"" + kC14n +
                                       "\"><ds:XPath>x</ds:XPath>" + kForeign + "</ds:Transform>")},
    };
    for (const Holder& holder : kHolders) {
        const std::string name = holder.name;
        // The flag picks the list, and the row completes the name, as in "ForeignFirstInKeyInfo".
        const auto add = [&](bool allows, const std::string& kind, const std::string& text) {
            (allows ? allowed : refused).push_back({kind + "In" + name, text});
        };
        add(holder.foreign, "ForeignFirst", first(name, kForeign));
        add(holder.foreign, "ForeignLast", last(name, kForeign));
        add(holder.unknown, "Unknown", last(name, kUnknown));
        // The text of these two is a value in base64, not free text, so `kWord` is not tried in
        // them and the `text` flag of their rows is not read.
        if (name != "DigestValue" && name != "SignatureValue") {
            add(holder.text, "TextFirst", first(name, kWord));
            add(holder.text, "CdataLast", last(name, "<![CDATA[" + kWord + "]]>"));
        }
    }
    return {refused, allowed};
}

// The template's DigestValues are empty, so they get valid base64 for one zero byte. An empty
// digest is then not what the verifier stops at.
int parsedAndVerified(const std::string& text) {
    return verify(
        replaced(text, "<ds:DigestValue></ds:DigestValue>", "<ds:DigestValue>AA==</ds:DigestValue>"));
}

TEST(Grammar, EveryWayThatReadsASignatureRefusesWhatTheGrammarDoesNot) {
    // The loop's reference to the member `first` keeps the whole returned pair alive until the
    // loop ends.
    for (const Shape& shape : shapes().first) {
        SCOPED_TRACE(shape.name + ("\n" + shape.text));
        // Each way starts its calls afresh, so each is asked at once whether it signed anything.
        const std::pair<const char*, std::function<int()>> ways[] = {
            {"sign", [&] { return sign(shape.text).code; }},
            {"digestPhase", [&] { return digestPhase(shape.text).code; }},
            {"signPhase", [&] { return signPhase(shape.text).code; }},
            {"outsideSignerPhase", [&] { return outsideSignerPhase(shape.text).code; }},
            {"parsedAndVerified", [&] { return parsedAndVerified(shape.text); }},
        };
        for (const auto& [way, run] : ways) {
            EXPECT_EQ(run(), 5080) << way;
            // The code does not show when the refusal came, so the record must also prove that
            // nothing was signed before it.
            EXPECT_THAT(calls().signedData, testing::IsEmpty()) << way;
        }
    }
}

TEST(Grammar, WhatTheGrammarAllowsSignsAsXmlsecVerifies) {
    const rig::TempDir folder;
    for (const Shape& shape : shapes().second) {
        SCOPED_TRACE(shape.name + ("\n" + shape.text));
        const Outcome ours = sign(shape.text);
        EXPECT_EQ(ours.code, kOk);
        // Without a signature the checks below would only repeat this failure.
        if (ours.code != kOk) continue;
        EXPECT_TRUE(xmlsecAccepts(ours.xml, folder));
        EXPECT_EQ(verify(ours.xml), kOk);
        // Two phases must give the same bytes as one pass. This can be compared because rsa-sha256
        // yields the same signature for the same key and input.
        EXPECT_EQ(signPhase(digestPhase(shape.text).xml).xml, ours.xml);
        const std::string altered = replaced(ours.xml, kWord, "pay 9000");
        EXPECT_FALSE(xmlsecAccepts(altered, folder));
        // The altered document still fits the grammar, so any failure will do here, unlike the
        // fixed code for a refused shape.
        EXPECT_NE(verify(altered), kOk);
    }
}

// Signed, and then given a look-alike beside it: left out, it would let its text change unseen.
TEST(Grammar, TheVerifierLeavesOutOnlyASignature) {
    const Outcome ours = sign(enveloping("<part>one</part>"));
    ASSERT_EQ(ours.code, kOk);
    // Each holds `kWord`, which gives the last check of the loop something to alter inside the
    // look-alike.
    const std::string lookAlikes[] = {
        "<ds:Signature xmlns:ds=\"" + kDsig + "\">" + kWord + "</ds:Signature>",
        "<Signature xmlns=\"" + kDsig + "\"><amount>" + kWord + "</amount></Signature>",
        "<ds:Signature xmlns:ds=\"" + kDsig + "\"><ds:SignatureValue>" + kWord +
            "</ds:SignatureValue></ds:Signature>",
        // Only the template that the call completes may lack its References.
        "<ds:Signature xmlns:ds=\"" + kDsig + "\">" +
            part("SignedInfo",
                 method("CanonicalizationMethod", kC14n) + method("SignatureMethod", kMore + "rsa-sha256")) +
            part("SignatureValue", kWord) + "</ds:Signature>",
    };
    for (const std::string& lookAlike : lookAlikes) {
        EXPECT_EQ(sign(enveloping("<part>one</part>" + lookAlike)).code, 5080) << lookAlike;
        // The look-alike goes into the finished document, after signing, so the digest does not
        // cover it.
        const std::string text = replaced(ours.xml, "<part>one</part>", "<part>one</part>" + lookAlike);
        EXPECT_FALSE(xmlsecAccepts(text)) << text;
        EXPECT_EQ(verify(text), 5080) << text;
        // The answer must stay the same once the text inside changes, which shows that the
        // look-alike is refused for its form, whatever it says.
        EXPECT_EQ(verify(replaced(text, kWord, "pay 9000")), 5080);
    }
}

}  // namespace
}  // namespace vela::xmltest
