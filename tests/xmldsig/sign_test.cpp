/*
 * Signs small templates through the test helpers and compares the return codes, the written XML
 * and the record that the crypto callbacks leave in calls(). Many tests build a text with over(),
 * bend it with replaced(), and run it in one call or in two phases, where digestPhase fills the
 * DigestValues and signPhase or outsideSignerPhase finishes its output. Signed results go to
 * xmlsecAccepts or verify, often a second time after an alteration that must be noticed. Refusals
 * are checked to come before the signing callback gets data.
 */
#include <chrono>
#include <thread>

#include "support/base64.h"
#include "support/heap.h"
#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

using testing::ElementsAre;
using namespace std::literals;

// Wraps a Signature in a document beside the body. The default body is the element that #p names,
// and the tail goes inside the Signature, where the tests put a KeyInfo or Objects.
std::string over(const std::string& references, const std::string& body = "<part Id=\"p\">x</part>",
                 const std::string& tail = "") {
    return "<doc>" + body + signature(references, tail) + "</doc>";
}

std::string manifest(const std::string& id, const std::string& uri) {
    return "<ds:Object><ds:Manifest Id=\"" + id + "\">" + reference(uri) + "</ds:Manifest></ds:Object>";
}

std::string withId(const std::string& reference, const std::string& id) {
    return replaced(reference, "<ds:Reference ", "<ds:Reference Id=\"" + id + "\" ");
}

/// A Reference whose DigestValue the template fills, for a document that keeps its digests.
std::string filled(const std::string& uri, const std::string& id = "") {
    // QUJD is well-formed base64 for three bytes, so it can be read but equals no real digest. A
    // filled Reference that still signs shows that its value was made anew.
    const std::string text =
        replaced(reference(uri), "<ds:DigestValue/>", "<ds:DigestValue>QUJD</ds:DigestValue>");
    return id.empty() ? text : withId(text, id);
}

/// The elements of this name stay in their namespace.
std::string withoutPrefix(const std::string& text, const std::string& name) {
    // The prefix goes first, from start and end tags alike; then each start tag declares the
    // namespace as its default. So a ds:Manifest becomes a Manifest with an xmlns, and its end
    // tag, where a slash follows the bracket, is not touched a second time.
    return replaced(replaced(text, "ds:" + name, name), "<" + name, "<" + name + " xmlns=\"" + kDsig + "\"");
}

TEST(Signing, ReportsEachFaultOfATemplateBeforeItSigns) {
    const std::string good = over(reference("#p"));
    // 5050 stands for an Id or URI that does not lead to exactly one element, 5902 for a file that
    // is not found, and 7717, 7718 and 7719 for the canonicalization, signature and digest methods
    // in that order. 5004 covers what can be read but not signed, such as a Reference to its own
    // Signature, and 5080 covers XML or structure that is refused. In the 5002 case the Signature
    // is the whole document, so the empty URI leaves nothing to digest.
    const std::pair<std::string, int> cases[] = {
        {replaced(good, "Id=\"S\"", "Id=\"T\""), 5050},
        {replaced(replaced(good, "Id=\"S\"", ""), "Id=\"p\"", "Id=\"S\""), 5050},
        {over(reference("#missing")), 5050},
        {over(reference("#p"), "<part ID=\"p\"/>"), 5050},
        {over(reference("#p"), "<part Id=\"p\"/><other id=\"p\"/>"), 5050},
        {over(reference("#x&quot; or @Id=&quot;p")), 5050},
        {over(reference("#o", {kEnveloped}), "", "<ds:Object Id=\"o\"/>"), 5050},
        {replaced(good, " URI=\"#p\"", ""), 5050},
        {over(reference("missing.bin")), 5902},
        {over(reference("#S")), 5004},
        {replaced(over(reference("#x")), "<ds:DigestValue/>",
                  "<ds:DigestValue><x Id=\"x\"/></ds:DigestValue>"),
         5080},
        {replaced(over(reference("#v")), "<ds:SignatureValue", "<ds:SignatureValue Id=\"v\""), 5004},
        {over(reference("", {"http://www.w3.org/TR/1999/REC-xpath-19991116"})), 5004},
        {over(reference("", {"urn:unknown"})), 5004},
        {replaced(good, " URI=", " Type=\"#Object\" URI="), 5004},
        {signature(reference("")), 5002},
        {replaced(good, kC14n, "http://www.w3.org/2001/10/xml-exc-c14n#"), 7717},
        {replaced(good, "rsa-sha256", "ecdsa-sha256"), 7718},
        {over(reference("#p", {}, kMore + "md5")), 7719},
        {replaced(replaced(good, "Id=\"S\"", ""), "<ds:SignatureValue/>", "<ds:SignatureValue Id=\"S\"/>"),
         5050},
        {replaced(good, "<ds:DigestValue/>", ""), 5080},
        {replaced(good, "<ds:SignatureValue/>", ""), 5080},
        {replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue xmlns:ds=\"urn:other\"/>"), 5080},
        {over(reference("#p"), "<part Id=\"p\"/><b xmlns:r=\"relative\"/>"), 5080},
        {replaced(good, "<doc", "<doc xmlns:q=\"urn:a&amp;b\""), 5080},
        {"<!DOCTYPE doc [<!ELEMENT malformed>]>" + good, 5080},
        {"<!DOCTYPE doc [<!ENTITY e 'cut'>]>" + enveloping("&e;"), 5080},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(sign(text).code, code) << text;
        // The record holds what reached the signing callback, so an empty one shows that the fault
        // was found before the key was used.
        EXPECT_THAT(calls().signedData, testing::IsEmpty());
    }
}

// What the check refuses, signing refuses with the same code; what it lets pass signs as if unchecked.
TEST(Signing, TheCheckBeforeSigningRefusesNothingThatSigns) {
    const std::string good = over(reference("#p"));
    const struct {
        std::string text;
        int checked;
        int signedCode;
    } cases[] = {
        {good, 0, 0},
        // The signer's KeyInfo takes the place of one that would not be read.
        {over(reference("#p"), "<part Id=\"p\"/>",
              "<ds:KeyInfo><ds:RetrievalMethod URI=\"#p\" Type=\"urn:unknown\"/></ds:KeyInfo>"),
         0, 0},
        // An Id that the new KeyInfo takes away from one of two elements.
        {over(reference("#p"), "<part Id=\"p\">x</part>", "<ds:KeyInfo><ds:KeyName Id=\"p\"/></ds:KeyInfo>"),
         0, 0},
        // This needs the data that the Reference names.
        {over(reference("missing.bin")), 0, 5902},
        {over(reference("#missing")), 5050, 5050},
        {over(reference("#p"), "<part Id=\"p\"/><other id=\"p\"/>"), 5050, 5050},
        {replaced(good, " URI=\"#p\"", ""), 5050, 5050},
        {over(reference("#n"), "", "<ds:KeyInfo Id=\"k\"><ds:KeyName Id=\"n\"/></ds:KeyInfo>"), 5050, 5050},
        {over(reference("#S")), 5004, 5004},
        {replaced(over(reference("#v")), "<ds:SignatureValue", "<ds:SignatureValue Id=\"v\""), 5004, 5004},
        {over(reference("", {"http://www.w3.org/TR/1999/REC-xpath-19991116"})), 5004, 5004},
        {over(withId(reference("#b"), "a") + withId(reference("#a"), "b")), 5004, 5004},
        {signature(reference("")), 5002, 5002},
        {replaced(good, "Id=\"S\"", "Id=\"T\""), 5050, 5050},
        {replaced(replaced(good, "Id=\"S\"", ""), "<ds:SignatureValue/>", "<ds:SignatureValue Id=\"S\"/>"),
         5050, 5050},
        {over(reference("#p"), "<part Id=\"p\"/><ds:Signature xmlns:ds=\"" + kDsig + "\">pay</ds:Signature>"),
         5080, 5080},
        {over(reference("#p"), "<part Id=\"p\"/>", "<ds:Object/><ds:KeyInfo/>"), 5080, 5080},
        {replaced(good, "<ds:DigestValue/>", ""), 5080, 5080},
        {replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue xmlns:ds=\"urn:other\"/>"), 5080, 5080},
        {replaced(good, kC14n, "http://www.w3.org/2001/10/xml-exc-c14n#"), 7717, 7717},
        {replaced(good, "rsa-sha256", "ecdsa-sha256"), 7718, 7718},
        {over(reference("#p", {}, kMore + "md5")), 7719, 7719},
    };
    for (const auto& [text, checked, signedCode] : cases) {
        // A check that was never run would leave the -1, which matches no expected code.
        int check = -1;
        const Outcome outcome = sign(text, {.checked = &check});
        EXPECT_EQ(check, checked) << text;
        EXPECT_EQ(outcome.code, signedCode) << text;
        if (signedCode == kOk) {
            // The second signing runs without the check. Comparing whole documents works because
            // the test signer gives the same value for the same data.
            EXPECT_EQ(outcome.xml, sign(text).xml);
            EXPECT_TRUE(xmlsecAccepts(outcome.xml));
        }
    }

    // The same comparison for the second phase, whose input already holds its DigestValues.
    const std::string digested = digestPhase(good).xml;
    int check = -1;
    EXPECT_EQ(signPhase(digested, {.checked = &check}).xml, signPhase(digested).xml);
    EXPECT_EQ(check, kOk);
    // A missing Id is a bad argument, while a data source handle in the place of the document is a
    // wrong type.
    EXPECT_EQ(XmlDsig_CheckTemplate(nullptr, load(good).get(), 0, nullptr), kBadArgument);
    EXPECT_EQ(XmlDsig_CheckTemplate("S", sourceOf(good).get(), 0, nullptr), kWrongHandleType);
}

TEST(Signing, FindsThePartsOfASignatureByTheirNamespace) {
    const std::string good = over(reference("#p"));
    const std::string unprefixedManifest = "<ds:Object><ds:Manifest Id=\"m\">" +
                                           withoutPrefix(reference("#p"), "Reference") +
                                           "</ds:Manifest></ds:Object>";
    // The flag says whether a Reference in SignedInfo covers the part itself. Where only a
    // Manifest does, just xmlsec is asked to notice the change, and nothing is claimed about
    // verify.
    const std::pair<std::string, bool> cases[] = {
        {withoutPrefix(good, "Reference"), true},
        {replaced(replaced(good, "ds:SignedInfo", "x:SignedInfo"), "<doc", "<doc xmlns:x=\"" + kDsig + "\""),
         true},
        {over(reference("#m"), "<part Id=\"p\">x</part>", unprefixedManifest), false},
        {withoutPrefix(over(reference("#m"), "<part Id=\"p\">x</part>", manifest("m", "#p")), "Manifest"),
         false},
    };
    for (const auto& [text, inSignedInfo] : cases) {
        const Outcome outcome = sign(text);
        ASSERT_EQ(outcome.code, kOk) << text;
        // A Reference that was missed for its unusual prefix would leave its part undigested, so
        // the part must turn up among the digested data.
        EXPECT_THAT(calls().digested, testing::Contains(HasSubstr(">x</part>")));
        EXPECT_TRUE(xmlsecAccepts(outcome.xml));
        const std::string altered = replaced(outcome.xml, ">x<", ">y<");
        EXPECT_FALSE(xmlsecAccepts(altered));
        if (inSignedInfo) {
            EXPECT_EQ(verify(altered), 5909);
        }
    }
}

// The inner element has the local name Signature but another namespace. If it counted as a
// Signature, the empty URI would leave it out of the digest, and changing 1000 to 9000 would go
// unnoticed.
TEST(Signing, OnlyAnElementOfTheNamespaceIsASignature) {
    const Outcome outcome =
        sign(enveloping("<Signature xmlns=\"urn:b\"><SignedInfo>pay 1000</SignedInfo></Signature>"));
    ASSERT_EQ(outcome.code, kOk);
    EXPECT_TRUE(xmlsecAccepts(outcome.xml));
    const std::string altered = replaced(outcome.xml, "1000", "9000");
    EXPECT_FALSE(xmlsecAccepts(altered));
    EXPECT_EQ(verify(altered), 5909);
}

TEST(Signing, KeepsADoctypeAfterAComment) {
    // The entity is resolved in the signed output: the attribute written as pay &e; is found as
    // pay 1000 further down. The line feed after the comment comes back as a carriage return and
    // line feed.
    const std::string text =
        "<!-- c -->\n<!DOCTYPE doc [<!ENTITY e \"1000\">]>\n" + enveloping("<part note=\"pay &e;\"/>");
    const Outcome outcome = sign(text);
    ASSERT_EQ(outcome.code, kOk);
    EXPECT_THAT(outcome.xml, testing::StartsWith("<!-- c -->\r\n<!DOCTYPE doc"));
    EXPECT_TRUE(xmlsecAccepts(outcome.xml));
    EXPECT_FALSE(xmlsecAccepts(replaced(outcome.xml, "pay 1000", "pay 9000")));
}

TEST(Signing, SignsWhereNoReferenceSeesANamespaceThatVerifiersReadApart) {
    // The same namespace on the root element is refused with 5080 in the first test, because there
    // it is in scope for the part. Here it sits on a sibling that #p does not cover.
    const Outcome outcome =
        sign(over(reference("#p"), "<part Id=\"p\">x</part><b xmlns:q=\"urn:a&amp;b\"/>"));
    ASSERT_EQ(outcome.code, kOk);
    EXPECT_TRUE(xmlsecAccepts(outcome.xml));
    EXPECT_FALSE(xmlsecAccepts(replaced(outcome.xml, ">x<", ">y<")));
}

TEST(Signing, PassesOnWhatTheCallbacksAnswer) {
    // Fails without touching its outputs, so the engine has to stop at the code and use neither
    // the length nor the pointer.
    const auto fail = [](int, int, const std::uint8_t*, int*, std::uint8_t**) { return 9005; };
    // The callbacks stand in the order free, digest, sign. A code from a callback comes back
    // unchanged, and a missing sign callback is refused as a bad argument, 5005.
    const std::pair<DsigCryptoCallbacks, int> cases[] = {
        {{kCrypto.free, fail, kCrypto.sign, nullptr}, 9005},
        {{kCrypto.free, kCrypto.digest, fail, nullptr}, 9005},
        {{kCrypto.free, kCrypto.digest, nullptr, nullptr}, 5005},
    };
    for (const auto& [callbacks, code] : cases)
        EXPECT_EQ(sign(enveloping(""), {.callbacks = &callbacks}).code, code);
}

// A fragment must be an XML name, which the Signature's own Id need not be.
TEST(Signing, ComparesIdsAsValues) {
    // The Id holds both kinds of quotes, a bracket and a piece of XPath, so a lookup that pasted
    // it into an expression would break or match another element. The 300 letters exceed a short
    // fixed buffer.
    const std::string id = "簽\"'] | //*[" + std::string(300, 'x');
    const std::string written = replaced(id, "\"", "&quot;");
    const std::string name = "簽" + std::string(300, 'x');
    // A Signature with another Id stands before the wanted one and covers the whole document.
    // Taking it by mistake would digest the doc element instead of the part alone.
    const std::string text = "<doc><part Id=\"" + name + "p\">x</part>" +
                             signature(reference(""), "", "other") +
                             signature(reference("#" + name + "p"), "", written) + "</doc>";
    // The second round spells each Id attribute in lower case, which must be found just as well.
    for (const std::string& each : {text, replaced(text, " Id=", " id=")}) {
        const Outcome outcome = sign(each, {.id = id});
        EXPECT_THAT(calls().digested, ElementsAre(testing::StartsWith("<part")));
        EXPECT_EQ(verify(outcome.xml, {.id = id}), kOk);
    }
}

TEST(Signing, TheEmptyUriLeavesOutEverySignatureAndEveryComment) {
    const std::string other = signature(reference(""), "", "other");
    const Outcome outcome =
        sign(over(reference("") + reference("", {kEnveloped, kWithComments}), "<!--c-->" + other));
    // Both References see the same empty element: the comment goes even though the second asks for
    // canonicalization with comments, because the empty URI has already left it out.
    EXPECT_THAT(calls().digested, ElementsAre("<doc></doc>", "<doc></doc>"));
    // The other Signature is left out of the digest but not out of the document, where only its
    // line ends change.
    EXPECT_THAT(outcome.xml, HasSubstr(replaced(other, "\n", "\r\n")));
}

// Each Reference keeps its own DigestValue, made again to see that it holds; one that does not is refused
// before anything is signed.
TEST(Signing, KeepsEachReferencesOwnDigestValueWhenAsked) {
    const std::string body = "<part Id=\"p\"/><part Id=\"q\"/>";
    // The same part by SHA-1, so that two right values for #p exist, and either one is wrong in
    // the place of the other.
    const std::string bySha1 = reference("#p", {}, kDsig + "sha1");
    const auto holding = [](const std::string& reference, const std::string& value) {
        return replaced(reference, "<ds:DigestValue/>", "<ds:DigestValue>" + value + "</ds:DigestValue>");
    };
    // Runs the first phase over a document with this one Reference and takes the value that it
    // filled in. The body is the same as in the real text, so the value holds there too.
    const auto digestOf = [&](const std::string& reference) {
        return between(digestPhase(over(reference, body)).xml, "<ds:DigestValue>", "<");
    };
    const std::string outer = digestOf(reference("#p"));
    const std::string inner = digestOf(bySha1);
    const auto text = [&](const std::string& outerValue) {
        // The Manifest mixes a Reference without a value with one that holds a sound SHA-1 value.
        // The SignedInfo built below does the same, and its second DigestValue holds only white
        // space, which counts as empty and is filled.
        const std::string manifest = "<ds:Object><ds:Manifest>" + reference("#q") + holding(bySha1, inner) +
                                     "</ds:Manifest></ds:Object>";
        return over(holding(reference("#p"), outerValue) + holding(reference("#p"), "\n "), body, manifest);
    };

    // The bit 0x08000000 asks for kept digests. At the end of the test the same wrong value is
    // signed when only the bit 1 is set, since it is then replaced.
    const Outcome kept = sign(text(outer), {.flags = 0x08000001});
    ASSERT_EQ(kept.code, kOk);
    // There are four calls for four References: q once, and p for the kept value, for the blank
    // one and for the SHA-1 value in the Manifest. Kept values are digested too, so that they can
    // be compared.
    EXPECT_THAT(calls().digested,
                testing::UnorderedElementsAre("<part Id=\"q\"></part>", "<part Id=\"p\"></part>",
                                              "<part Id=\"p\"></part>", "<part Id=\"p\"></part>"));
    EXPECT_THAT(between(kept.xml, "<ds:SignedInfo>", "</ds:SignedInfo>"), HasSubstr(">" + outer + "<"));
    EXPECT_THAT(between(kept.xml, "<ds:Manifest>", "</ds:Manifest>"),
                testing::AllOf(HasSubstr(">" + inner + "<"), Not(HasSubstr(outer))));
    EXPECT_TRUE(xmlsecAccepts(kept.xml));

    // The SHA-1 value now stands under the Reference that uses the default digest method, so it
    // does not hold and signing stops.
    EXPECT_EQ(sign(text(inner), {.flags = 0x08000001}).code, kDigestMismatch);
    EXPECT_THAT(calls().signedData, testing::IsEmpty());
    EXPECT_EQ(sign(text(inner), {.flags = 1}).code, kOk);
}

TEST(Signing, PutsTheKeyInfoWhereTheSchemaWantsIt) {
    const std::string certificate = "<ds:X509Data><ds:X509Certificate>MII";
    // With no KeyInfo in the template the new one goes straight after the SignatureValue and
    // before the Object. A KeyInfo that is there keeps its element and its Id, and only its
    // content is replaced.
    EXPECT_THAT(sign(over(reference(""), "", "<ds:Object/>")).xml,
                HasSubstr("</ds:SignatureValue><ds:KeyInfo>" + certificate));
    EXPECT_THAT(sign(over(reference(""), "", "<ds:KeyInfo Id=\"k\"><ds:KeyName/>old</ds:KeyInfo>")).xml,
                HasSubstr("<ds:KeyInfo Id=\"k\">" + certificate));
}

// A verifier refuses each of these, so we sign none of them.
TEST(Signing, RefusesASignatureThatXmlSignatureDoesNotAllow) {
    const std::string good = over(reference("#p"));
    // The text runs up to the SignatureValue and so holds a whole SignedInfo, which the first case
    // puts in a second time.
    const std::string signedInfo =
        "<ds:SignedInfo>" + between(good, "<ds:SignedInfo>", "<ds:SignatureValue/>");
    const std::string c14n = "<ds:CanonicalizationMethod Algorithm=\"" + kC14n + "\"/>";
    const std::string method = "<ds:SignatureMethod Algorithm=\"" + kMore + "rsa-sha256\"/>";
    // Each case breaks one rule of the grammar: an element that may occur once is doubled, an
    // element stands too early or too late, or an element that is not allowed follows the
    // SignatureValue.
    const std::string cases[] = {
        replaced(good, "<ds:SignatureValue/>", signedInfo + "<ds:SignatureValue/>"),
        replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue/><ds:SignatureValue/>"),
        replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue/><ds:KeyInfo/><ds:KeyInfo/>"),
        replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue/><ds:Object/><ds:KeyInfo/>"),
        replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue/><ds:Other/>"),
        replaced(good, "<ds:SignatureValue/>", "<ds:SignatureValue/><x/>"),
        replaced(replaced(good, "<ds:SignatureValue/>", ""), "<ds:SignedInfo>",
                 "<ds:SignatureValue/><ds:SignedInfo>"),
        replaced(good, c14n, c14n + c14n),
        replaced(good, method, method + method),
        replaced(good, "<ds:DigestValue/>", "<ds:DigestValue/><ds:DigestValue/>"),
        replaced(good, "<ds:DigestMethod", "<ds:Transforms/><ds:Transforms/><ds:DigestMethod"),
    };
    for (const std::string& text : cases) EXPECT_EQ(sign(text).code, 5080) << text;
}

TEST(Signing, RefusesADtdThatWouldChangeTheNewKeyInfo) {
    // The template has no X509Data; only the signer's KeyInfo brings one. A parser that reads the
    // result would then add the default xmlns:n to it, and the digest of #k would no longer match
    // what was signed.
    const std::string doctype = "<!DOCTYPE doc [<!ATTLIST ds:X509Data xmlns:n CDATA 'urn:n'>]>";
    EXPECT_EQ(sign(doctype + over(reference("#k"), "", "<ds:KeyInfo Id=\"k\"/>")).code, 5080);
}

// The DigestValues come with the caller's text, which may never have been through the first phase or may have
// changed since. A signature over them would be one that no verifier accepts, made with the card for nothing.
TEST(Signing, TheSecondPhaseSignsOnlyDigestsThatStillHold) {
    // The part p is covered from SignedInfo, while q is reached only through the Manifest, so a
    // change to q shows whether the second phase checks Manifests as well.
    const std::string text =
        over(reference("#p") + reference("#m"), "<part Id=\"p\">amount</part><part Id=\"q\">due</part>",
             manifest("m", "#q"));
    const std::string digested = digestPhase(text).xml;
    const std::string first = between(digested, "<ds:DigestValue>", "<");
    // Thirty-two zero bytes are valid base64, and the assertion makes sure that they differ from
    // the real digest, so only a comparison of the values can refuse them.
    const std::string otherBytes = base64Encode(Bytes(32, 0), Base64Layout::kFlat);
    ASSERT_NE(first, otherBytes);
    const std::pair<const char*, std::string> cases[] = {
        {"the first phase never ran", text},
        {"an empty DigestValue", replaced(digested, ">" + first + "<", "><")},
        {"a DigestValue of other bytes", replaced(digested, first, otherBytes)},
        {"a DigestValue that is no base64", replaced(digested, first, "=" + first)},
        {"a DigestValue with a character outside base64", replaced(digested, first, "!" + first)},
        {"the signed word changed after the first phase", replaced(digested, "amount", "Amount")},
        {"a word that only a Manifest covers changed", replaced(digested, ">due<", ">paid<")},
        {"a file never digested", over(reference("data.bin"))},
    };
    // A sound run comes first because its SignatureValue is needed below. With a real value in
    // hand, a refusal by XmlDsig_SetSignatureValue can only be due to the digests.
    const Outcome sound = signPhase(digested);
    ASSERT_EQ(sound.code, kOk);
    const std::string value = between(sound.xml, "<ds:SignatureValue>", "<");
    for (const auto& [name, bad] : cases) {
        EXPECT_EQ(signPhase(bad).code, kDigestMismatch) << name;
        EXPECT_THAT(calls().signedData, testing::IsEmpty()) << name;
        EXPECT_EQ(outsideSignerPhase(bad).code, kDigestMismatch) << name;
        EXPECT_THAT(calls().signedData, testing::IsEmpty()) << name;
        DsigPtr context;
        EXPECT_EQ(XmlDsig_SetSignatureValue("S", load(bad).get(), signerKeyInfo().get(), &kCrypto,
                                            value.c_str(), outPtr(context)),
                  kDigestMismatch)
            << name;
        // A refused call leaves the caller's handle null, so there is nothing half signed to pick
        // up.
        EXPECT_EQ(context, nullptr);
    }

    EXPECT_TRUE(xmlsecAccepts(sound.xml));
    const Outcome outside = outsideSignerPhase(digested);
    ASSERT_EQ(outside.code, kOk);
    EXPECT_TRUE(xmlsecAccepts(outside.xml));
}

TEST(Signing, TheSecondPhaseLeavesNoDigestOfTheOldKeyInfo) {
    const std::string keyInfo = R"(<ds:KeyInfo Id="k"><ds:KeyName Id="n"/></ds:KeyInfo>)";
    // The first phase digests the old KeyInfo. The second replaces its content, so it must make
    // the Manifest's digest of #k again and after it the digest of #m, which covers that Manifest.
    EXPECT_TRUE(xmlsecAccepts(
        signPhase(digestPhase(over(reference("#m"), "", keyInfo + manifest("m", "#k"))).xml).xml));
    // The KeyName that #n names is gone once the new KeyInfo is written, so its digest cannot be
    // made again.
    EXPECT_EQ(signPhase(digestPhase(over(reference("#n"), "", keyInfo)).xml).code, 5050);
}

TEST(Signing, KeepsNoDigestOfWhatTheSameOperationWrites) {
    const std::string keyInfo = R"(<ds:KeyInfo Id="k"><ds:KeyName/></ds:KeyInfo>)";
    // Both texts hold QUJD for the KeyInfo, directly in the first and through a Manifest in the
    // second. The flag asks to keep it, but the operation writes the KeyInfo itself, so the
    // digests along the whole path must be replaced for xmlsec to accept the result.
    const std::string texts[] = {
        over(filled("#k"), "", keyInfo),
        over(filled("#m"), "",
             keyInfo + "<ds:Object><ds:Manifest Id=\"m\">" + filled("#k") + "</ds:Manifest></ds:Object>"),
    };
    for (const std::string& text : texts) {
        EXPECT_TRUE(xmlsecAccepts(sign(text, {.flags = 0x08000000}).xml));
        EXPECT_TRUE(xmlsecAccepts(signPhase(digestPhase(text).xml, {.flags = 0x08000000}).xml));
    }
}

// A signing operation writes the new KeyInfo, each digest that it makes and the SignatureValue. A digest kept
// over any of them would go stale, and one made before them would too; a cycle has no order at all. An
// outside signer makes no digest anew, and so is refused one that the template brought and that does not
// hold.
TEST(Signing, KeepsADigestOnlyWhereNothingThatItCoversIsWritten) {
    const std::string keyInfo = R"(<ds:KeyInfo Id="k"/>)";
    const std::string word = reference("#p");
    const std::string body = "<part Id=\"p\">x</part>";
    // A DigestValue that holds an element with an Id, so that another Reference can name something
    // inside it.
    const std::string holdingX =
        replaced(reference("#k"), "<ds:DigestValue/>", R"(<ds:DigestValue><x Id="x"/></ds:DigestValue>)");
    // One text and the code expected from each way to sign it: in one call, in two phases, and
    // with an outside signer for the second phase.
    struct Case {
        const char* name;
        std::string text;
        int signs;
        int inTwoPhases;
        int byAnOutsideSigner;
    };
    // In the first case the Reference r2 digests the KeyInfo and the Reference before it digests
    // r2. The work therefore has to run against document order: the KeyInfo, then r2, then the
    // first Reference. The second case needs document order, so neither fixed direction would do
    // for both, and the chain of three adds one more step.
    const Case cases[] = {
        {"a digest over the digest of the KeyInfo",
         over(filled("#r2") + filled("#k", "r2") + word, body, keyInfo), kOk, kOk, kDigestMismatch},
        {"the same the other way round", over(filled("#k", "r1") + filled("#r1") + word, body, keyInfo), kOk,
         kOk, kDigestMismatch},
        {"a chain of three",
         over(filled("#r2") + filled("#r3", "r2") + filled("#k", "r3") + word, body, keyInfo), kOk, kOk,
         kDigestMismatch},
        {"a Manifest's digest over a later Manifest",
         over(reference("#m") + word, body, manifest("m", "#later") + manifest("later", "#p")), kOk, kOk,
         kOk},
        {"a cycle of kept digests", over(filled("#b", "a") + filled("#a", "b") + word, body), 5004, 5004,
         5004},
        {"a cycle of new digests",
         over(withId(reference("#b"), "a") + withId(reference("#a"), "b") + word, body), 5004, 5004, 5004},
        {"a kept digest over the SignatureValue",
         replaced(over(filled("#v") + word, body), "<ds:SignatureValue/>", R"(<ds:SignatureValue Id="v"/>)"),
         5004, 5004, 5004},
        // A DigestValue holds no element that a digest could take away.
        {"a kept digest of what a later digest takes away",
         over(filled("#x") + holdingX + word, body, keyInfo), 5080, 5080, 5080},
        {"the same the other way round", over(holdingX + filled("#x") + word, body, keyInfo), 5080, 5080,
         5080},
        {"a kept digest of no element", over(filled("#none") + word, body), 5050, 5050, 5050},
        {"a kept digest of an Id of two elements",
         over(filled("#q") + word, body + "<a Id=\"q\"/><b Id=\"q\"/>"), 5050, 5050, 5050},
    };
    const SignOptions keeping{.flags = 0x08000000};
    for (const Case& each : cases) {
        const Outcome digested = digestPhase(each.text, keeping);
        // A refusal in the first phase counts as the result of both flows with two phases, since
        // there is no output to carry on with.
        const std::pair<Outcome, int> flows[] = {
            {sign(each.text, keeping), each.signs},
            {digested.code ? digested : signPhase(digested.xml, keeping), each.inTwoPhases},
            {digested.code ? digested : outsideSignerPhase(digested.xml, keeping), each.byAnOutsideSigner},
        };
        for (const auto& [outcome, code] : flows) {
            EXPECT_EQ(outcome.code, code) << each.name;
            // The alteration below needs a signed document, so a refusal, expected or not, ends
            // the checks here.
            if (outcome.code != kOk || code != kOk) continue;
            EXPECT_TRUE(xmlsecAccepts(outcome.xml)) << each.name;
            EXPECT_EQ(verify(outcome.xml), kOk) << each.name;
            // Each text that signs also covers the part with the x, directly or through a
            // Manifest, so this change must be noticed. Otherwise the new order of digests would
            // have lost a Reference.
            const std::string altered = replaced(outcome.xml, ">x<", ">y<");
            EXPECT_FALSE(xmlsecAccepts(altered)) << each.name;
            EXPECT_EQ(verify(altered), kDigestMismatch) << each.name;
        }
    }
}

// The second phase keeps every digest that it need not make anew, so each must still stand once it signs.
TEST(Signing, TheSecondPhaseKeepsNoDigestThatCannotStand) {
    const std::string body = "<part Id=\"p\">x</part>";
    const std::string keyInfo = R"(<ds:KeyInfo Id="k"/>)";
    // Unlike the text of the same name in the test above, this DigestValue also holds QUJD before
    // the element.
    const std::string holdingX =
        replaced(reference("#k"), "<ds:DigestValue/>", R"(<ds:DigestValue>QUJD<x Id="x"/></ds:DigestValue>)");
    // An outside signer asks for SignedInfo before any KeyInfo is written, and so learns first of a kept
    // digest that does not hold.
    struct Case {
        std::string text;
        int code;
        int byAnOutsideSigner;
        // An Id for the signer's own KeyInfo. With p it repeats the Id of the part: the digest of
        // #p holds after the first phase, but the name leads to two elements once the KeyInfo is
        // written.
        const char* keyInfoId = nullptr;
    };
    const Case cases[] = {
        {over(filled("#none"), body), 5050, 5050},
        {over(filled("#p"), body + "<a Id=\"p\"/>"), 5050, 5050},
        {digestPhase(over(reference("#p"), body, keyInfo)).xml, 5050, 5050, "p"},
        {over(filled("#b", "a") + filled("#a", "b"), body), 5004, 5004},
        {replaced(over(filled("#v"), body), "<ds:SignatureValue/>", R"(<ds:SignatureValue Id="v"/>)"), 5004,
         5004},
        {over(filled("#x") + holdingX, body, keyInfo), 5080, 5080},
    };
    for (const auto& [text, code, byAnOutsideSigner, keyInfoId] : cases) {
        // These texts go straight to the second phase. Only the third has been through the first,
        // so that its digest is right and the repeated Id is the one reason left to refuse it.
        EXPECT_EQ(signPhase(text, {.keyInfoId = keyInfoId}).code, code) << text;
        EXPECT_EQ(outsideSignerPhase(text, {.keyInfoId = keyInfoId}).code, byAnOutsideSigner) << text;
    }
}

// The first digest would take away the element that the second Reference names, and leave it the
// SignatureValue; but a DigestValue holds no element, so no such Signature is read.
TEST(Signing, RefusesAReferenceToWhatAnEarlierDigestTakesAway) {
    const std::string nested = replaced(reference("#p"), "<ds:DigestValue/>",
                                        R"(<ds:DigestValue><ds:SignatureValue Id="v"/></ds:DigestValue>)");
    const std::string text =
        replaced(over(nested + reference("#v")), "<ds:SignatureValue/>", R"(<ds:SignatureValue Id="v"/>)");
    EXPECT_EQ(sign(text).code, 5080);
    EXPECT_EQ(digestPhase(text).code, 5080);
}

TEST(Signing, AnOutsideSignerKeepsTheKeyInfoThatItsDigestsCover) {
    const std::string digested = digestPhase(over(reference("#k"), "", R"(<ds:KeyInfo Id="k"/>)")).xml;
    const DsigPtr document = load(digested);
    DsigPtr context;
    // The digest of #k covers the KeyInfo that the template brought. Putting the signer's KeyInfo
    // in its place would break that digest, and an outside signer has already signed over it.
    EXPECT_EQ(XmlDsig_SetSignatureValue("S", document.get(), signerKeyInfo().get(), &kCrypto, "QUJD",
                                        outPtr(context)),
              5050);
    // A null KeyInfo leaves the one in the document as it is, which is the way to finish such a
    // Signature.
    const auto valueIn = [](const DsigPtr& from) {
        return outputOf(make(XmlDsig_SetSignatureValue, "S", from.get(), nullptr, &kCrypto, "QUJD"));
    };
    // The left document has been through the refused call and the right one is freshly loaded.
    // Equal results show that the refusal changed nothing in the document.
    EXPECT_EQ(valueIn(document), valueIn(load(digested)));
}

TEST(Signing, AnOutsideSignerReplacesAKeyInfoThatAnEnvelopedReferenceLeavesOut) {
    // The enveloped transform takes the whole Signature out of #d, and the KeyInfo with it, so a
    // new KeyInfo leaves the digest as it was.
    const std::string text =
        "<doc Id=\"d\">x" + signature(reference("#d", {kEnveloped}), "<ds:KeyInfo Id=\"k\"/>") + "</doc>";
    const Outcome outcome = outsideSignerPhase(digestPhase(text).xml);
    ASSERT_EQ(outcome.code, kOk);
    EXPECT_TRUE(xmlsecAccepts(outcome.xml));
}

TEST(Signing, AnOutsideSignerCanMakeTheSecondPhase) {
    const std::string digested = digestPhase(enveloping("x")).xml;
    // This run also leaves the signed bytes in calls(), against which the canonical SignedInfo is
    // compared below.
    const std::string expected = signPhase(digested).xml;

    UtilBlock<char> signedInfo;
    int length = 0;
    ASSERT_EQ(
        XmlDsig_GetCanonicalSignedInfo("S", load(digested).get(), &kCrypto, outPtr(signedInfo), &length),
        kOk);
    // One entry proves two things: the bytes handed out equal those that the callback signed, and
    // asking for them made no signature of its own.
    EXPECT_THAT(calls().signedData, ElementsAre(textOf(signedInfo.get(), length)));

    const std::string value = between(expected, "<ds:SignatureValue>", "<");
    // With the same value put in, the outside way must end in exactly the document that the second
    // phase writes.
    EXPECT_EQ(outputOf(make(XmlDsig_SetSignatureValue, "S", load(digested).get(), signerKeyInfo().get(),
                            &kCrypto, value.c_str())),
              expected);
}

TEST(Signing, TheOlderSchemeSignsTheFirstDigest) {
    const std::string text = over(reference("#p") + reference(""), "<part Id='p'/>");
    calls() = {};
    const DsigPtr context = make(XmlDsig_SignTemplateByResolver, "S", load(text).get(), 0, nullptr, nullptr,
                                 0, nullptr, 1, One{sourceOf(text)}, &kCrypto);
    // Only the first Reference is digested, although the template has two.
    EXPECT_THAT(calls().digested, ElementsAre("<part Id=\"p\"/>"));
    ASSERT_EQ(calls().signedData.size(), 1u);
    // The signing callback got the raw bytes of that digest rather than a SignedInfo. Encoded
    // again, they must equal the first DigestValue, and the second DigestValue stays empty.
    EXPECT_EQ(base64Encode(bytesOf(calls().signedData[0]), Base64Layout::kFlat),
              between(outputOf(context), "<ds:DigestValue>", "<"));
    EXPECT_THAT(outputOf(context), HasSubstr("<ds:DigestValue/>"));
}

TEST(Signing, AddsTheCallersReferencesAndObjects) {
    const std::string text = unprefixed(enveloping("x"));
    // The Reference names an Object that the same call adds, so the digest can be made only after
    // both are in the document.
    const DsigPtr added = make(XmlDsig_NewReference, "參", kDsigToObject, "#o", kDsigSha512, 0, nullptr);
    const DsigPtr object = make(XmlDsig_NewObject, "o", nullptr, nullptr, "<?xml version='1.0'?><a><b/></a>",
                                0, nullptr, 0, nullptr);
    const std::string xml = outputOf(make(XmlDsig_SignTemplate, "S", load(text).get(), 1, One{added},
                                          signerKeyInfo().get(), 1, One{object}, 0, nullptr, &kCrypto));
    EXPECT_THAT(xml, HasSubstr("</Reference><Reference Id=\"參\" URI=\"#o\" Type=\"" + kDsig + "Object\">"));
    // The XML declaration of the content is dropped. The template declares its namespace as the
    // default, so the element a needs an empty xmlns to stay outside it.
    EXPECT_THAT(xml, HasSubstr("<Object Id=\"o\"><a xmlns=\"\"><b/></a></Object></Signature>"));
    EXPECT_TRUE(xmlsecAccepts(xml));
}

// A template that lacks its Reference is unfinished only until the call adds one, which then sees the
// document.
TEST(Signing, CompletesATemplateWithTheCallersReference) {
    // Takes the only Reference out, which leaves a SignedInfo that would be refused if the call
    // did not add one.
    const std::string text = replaced(enveloping("x"), reference("", {kEnveloped}), "");
    const DsigPtr enveloped = make(XmlDsig_NewTransform, kDsigEnveloped, nullptr);
    const DsigPtr whole =
        make(XmlDsig_NewReference, nullptr, kDsigUntyped, "", kDsigSha256, 1, One{enveloped});
    const std::string xml =
        outputOf(make(XmlDsig_SignTemplate, "S", load(text).get(), 1, One{whole}, signerKeyInfo().get(), 0,
                      nullptr, 1, One{sourceOf(text)}, &kCrypto));
    EXPECT_TRUE(xmlsecAccepts(xml));
}

// Without a Reference, or beside a look-alike that the empty URI would leave out, it would be no Signature.
TEST(Signing, CreatesOnlyWhatTheGrammarAllows) {
    calls() = {};
    const DsigPtr source =
        sourceOf("<doc><ds:Signature xmlns:ds=\"" + kDsig + "\">pay 1000</ds:Signature></doc>");
    const DsigPtr enveloped = make(XmlDsig_NewTransform, kDsigEnveloped, nullptr);
    const DsigPtr whole =
        make(XmlDsig_NewReference, nullptr, kDsigUntyped, "", kDsigSha256, 1, One{enveloped});
    DsigPtr context;
    // No Reference is given, so the new SignedInfo would be empty.
    EXPECT_EQ(XmlDsig_CreateSignature("S", kDsigC14n, kDsigRsaSha256, 0, nullptr, nullptr, 0, nullptr, 0,
                                      nullptr, &kCrypto, outPtr(context)),
              5080);
    // The source holds an element of the right name and namespace that has only text in it.
    // Creating beside it is refused, because the empty URI would leave that text out of the
    // digest.
    EXPECT_EQ(XmlDsig_CreateSignature("S", kDsigC14n, kDsigRsaSha256, 1, One{whole}, nullptr, 0, nullptr, 1,
                                      One{source}, &kCrypto, outPtr(context)),
              5080);
    EXPECT_THAT(calls().signedData, testing::IsEmpty());
}

TEST(Signing, CreatesASignatureInADocumentOrOnItsOwn) {
    const rig::TempDir folder;
    rig::writeFile(folder / "data.bin", "data");
    const char* directory = folder.path().c_str();
    // In Big5 the second byte of this character is a backslash, so it catches code that treats
    // each byte as ASCII. The root also binds the prefix ds to another namespace, which the new
    // Signature has to declare anew on itself.
    const std::string base =
        inEncoding(declaration("Big5") + "<doc xmlns=\"urn:d\" xmlns:ds=\"urn:taken\">許</doc>", "BIG5");
    // One source serves both kinds of Reference: the empty URI finds the document in it, and
    // data.bin is looked up in its directory.
    const DsigPtr source = make(XmlDsig_NewDataSource, kDsigSourceLocal, "", base.c_str(), 1, &directory);
    const DsigPtr enveloped = make(XmlDsig_NewTransform, kDsigEnveloped, "ignored");
    const DsigPtr whole =
        make(XmlDsig_NewReference, nullptr, kDsigUntyped, "", kDsigSha256, 1, One{enveloped});
    const DsigPtr file = make(XmlDsig_NewReference, nullptr, kDsigUntyped, "data.bin", kDsigSha1, 0, nullptr);
    // The digest code 16 is refused when the Reference is used, with 5004 further down.
    const DsigPtr unknown = make(XmlDsig_NewReference, nullptr, kDsigUntyped, "", 16, 0, nullptr);
    DsigPtr context;
    const auto create = [&](const DsigPtr& item, int canonicalization, int method, int sourceCount = 1) {
        return XmlDsig_CreateSignature("S", canonicalization, method, 1, One{item}, signerKeyInfo().get(), 0,
                                       nullptr, sourceCount, One{source}, &kCrypto, outPtr(context));
    };

    ASSERT_EQ(create(whole, kDsigC14n, kDsigRsaSha256), kOk);
    // The output is still in Big5, and the Signature follows the text as the last child of the
    // root.
    EXPECT_THAT(outputOf(context), HasSubstr("\xB3\\<ds:Signature xmlns:ds=\"" + kDsig));
    EXPECT_TRUE(xmlsecAccepts(outputOf(context)));
    // A Reference to a file leaves no document to put the Signature into, so it becomes the root
    // of its own output.
    ASSERT_EQ(create(file, kDsigC14nWithComments, kDsigRsaSha1), kOk);
    EXPECT_THAT(outputOf(context), testing::StartsWith("<ds:Signature"));
    EXPECT_TRUE(xmlsecAccepts(outputOf(context), folder));

    EXPECT_EQ(create(whole, 53, kDsigRsaSha1), 5004);
    EXPECT_EQ(create(whole, kDsigC14n, 47), 7718);
    EXPECT_EQ(create(unknown, kDsigC14n, kDsigRsaSha1), 5004);
    // With the source count at 0 the array is not used, and the empty URI finds nothing.
    EXPECT_EQ(create(whole, kDsigC14n, kDsigRsaSha1, 0), 5050);

    // Each text breaks its own encoding, declared or, in the second, the default UTF-8, where the
    // lead byte is followed by a bracket. The suffix on the second literal makes all three
    // elements strings, which the deduced list needs.
    for (const std::string& invalid : {declaration("Big5") + "<doc>\xFF</doc>", "<doc>\xC3</doc>"s,
                                       declaration("GB2312") + "<doc>\x98\x8D</doc>"}) {
        const DsigPtr wrong = make(XmlDsig_NewDataSource, kDsigSourceLocal, "", invalid.c_str(), 0, nullptr);
        EXPECT_EQ(XmlDsig_CreateSignature("S", kDsigC14n, kDsigRsaSha1, 1, One{whole}, nullptr, 0, nullptr, 1,
                                          One{wrong}, &kCrypto, outPtr(context)),
                  5002);
    }
}

TEST(Signing, ManyReferencesTakeLinearTime) {
    const auto secondsFor = [](int count) {
        std::string parts;
        std::string references;
        for (int i = 0; i < count; ++i) {
            parts += "<part Id=\"p" + std::to_string(i) + "\"><a/><b/><c/></part>";
            references += reference("#p" + std::to_string(i));
        }
        // The text is built before the clock starts, so only the digest phase is measured.
        const std::string text = over(references, parts);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(digestPhase(text).code, kOk);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Sixteen times the References. Walking the document for each would take 256 times as long.
    const double few = secondsFor(250);
    // The limit of 100 lies between the 16 of linear and the 256 of quadratic growth, with room
    // for noise on both sides. Taking the faster of two runs keeps one slow moment from failing
    // the test.
    EXPECT_LT(std::min(secondsFor(4000), secondsFor(4000)), 100 * few);
}

TEST(Signing, WorksOnSeveralThreads) {
    const std::string text = declaration("Big5") + enveloping("\xB3\\");
    const std::string expected = sign(text).xml;
    // Declared after text and expected, so it is destroyed before them: its threads join there,
    // while the strings that they refer to still exist.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                EXPECT_EQ(sign(text).xml, expected);
                // A broken document between the good ones shows that an error on one thread
                // neither stays behind for its next round nor reaches the other threads.
                EXPECT_EQ(sign("<doc>").code, 5080);
                EXPECT_EQ(verify(expected), kOk);
            }
        });
    }
}

}  // namespace
}  // namespace vela::xmltest
