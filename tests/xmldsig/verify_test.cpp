/*
 * Signs small documents, tampers with the resulting text and checks which code the engine answers
 * with. Most tests go through sign or its two steps, digestPhase and signPhase, and then either
 * verify a text in one call or parse it into a context that is verified repeatedly. Two kinds of
 * state outlive a call and make the order of steps matter: options set on a context, and the white
 * space treatment that last matched. The base64 test also holds the engine to xmlsec's verdict.
 */
#include <functional>

#include "support/base64.h"
#include "support/heap.h"
#include "xmldsig/helpers.h"
#include "xmldsig/text/markup.h"

namespace vela::xmltest {
namespace {

const std::string kParts = "<part Id=\"p\">one</part><part Id=\"q\">two</part>";

std::string signedParts() {
    // The reference to q stands between two to p, so that changing q alone must fail the second of
    // three and leave its neighbours good.
    return sign("<doc>" + kParts + signature(reference("#p") + reference("#q") + reference("#p")) + "</doc>")
        .xml;
}

DsigPtr parsed(const std::string& xml) {
    return make(XmlDsig_ParseSignatureAt, xml.c_str(), 1);
}

int verifyWith(const DsigPtr& context, const DsigCryptoCallbacks& callbacks,
               DsigVerifyReport* report = nullptr) {
    return XmlDsig_Verify(context.get(), 0, nullptr, 0, nullptr, &callbacks, report);
}

TEST(Verifying, ChecksEveryTime) {
    const DsigPtr context = parsed(signedParts());
    EXPECT_EQ(verifyWith(context, kCrypto), kOk);
    // The same context has just verified, so a remembered success would show here as kOk.
    EXPECT_EQ(verifyWith(context, kOtherKey), 5036);
    EXPECT_EQ(verifyWith(signerKeyInfo(), kCrypto), 5006);
}

TEST(Verifying, ReportsEachReferenceUnlessToldToSkipThem) {
    const DsigPtr context = parsed(replaced(signedParts(), ">two<", ">TWO<"));
    DsigVerifyReport report{};
    // Both the key and a digest are wrong, and the digest's code is the one returned.
    // failedReference counts from 1, while results is indexed from 0.
    EXPECT_EQ(verifyWith(context, kOtherKey, &report), 5909);
    EXPECT_EQ(report.failedReference, 2);
    EXPECT_THAT(std::span(report.results, 3), testing::ElementsAre(0, 5909, 0));
    // The caller owns the results array. The pointer is left dangling here, so the null expected
    // below must be written by the next call.
    std::free(report.results);

    // The flag given to this getter stays with the context: the next call accepts the document
    // although q is still changed, since the signature over SignedInfo itself holds.
    ASSERT_EQ(XmlDsig_GetSignatureFields(context.get(), 0x08000000, {}, {}, {}, {}, {}, {}, {}, {}, {}), kOk);
    EXPECT_EQ(verifyWith(context, kCrypto, &report), kOk);
    EXPECT_EQ(report.results, nullptr);
}

TEST(Verifying, SeesThroughWrapping) {
    const std::string xml = signedParts();
    // The text taken between the two marks includes the closing tag of SignedInfo but not the
    // opening one, which is put back here.
    const std::string genuine = "<ds:SignedInfo>" + between(xml, "<ds:SignedInfo>", "<ds:SignatureValue>");
    // An Id that two elements carry is refused rather than resolved to either, wherever the second
    // stands and even if it is spelt id. In the last two rows the digests are made anew over the
    // forged part, so they match and cannot reveal it.
    const std::pair<std::string, int> cases[] = {
        {replaced(xml, "</doc>", "<part Id=\"q\">forged</part></doc>"), 5050},
        {replaced(xml, "<doc>", "<doc><part id=\"q\">forged</part>"), 5050},
        {replaced(xml, " Id=\"q\"", ""), 5050},
        {replaced(xml, between(xml, "<ds:SignatureValue>", "<"), ""), 5036},
        // The genuine SignedInfo comes first in the document, or second in the Signature, which no Signature
        // may have.
        {replaced(digestPhase(replaced(xml, ">two<", ">TWO<")).xml, "<doc>",
                  "<doc><x xmlns:ds=\"" + kDsig + "\">" + genuine + "</x>"),
         5036},
        {replaced(digestPhase(replaced(xml, ">two<", ">TWO<")).xml, "<ds:SignatureValue>",
                  genuine + "<ds:SignatureValue>"),
         5080},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(verify(text), code) << text;

    const std::string whole = sign(enveloping("x")).xml;
    // A lower-case signature element without the namespace is ordinary content, so it changes the
    // digest.
    EXPECT_EQ(verify(replaced(whole, "<doc>", "<doc><signature>forged</signature>")), 5909);
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// xmlsec1 takes a SignatureValue or DigestValue that is base64 and nothing else, white space aside. Like it,
// we pass over the bits that make no byte: the bytes are the same.
TEST(Verifying, TakesOnlyCleanBase64) {
    const auto at = [](std::size_t position, const char* inserted) {
        // Captures by copy, because the returned function outlives this call's parameters.
        return [=](std::string value) { return value.insert(position, inserted); };
    };
    const auto withoutPadding = [](std::string value) { return value.substr(0, value.find('=')); };
    const struct {
        const char* name;
        std::function<std::string(std::string)> change;
        bool accepted;
    } tamperings[] = {
        {"TextAfterThePadding", [](std::string value) { return value + "QUJD"; }, false},
        {"LetterAfterThePadding", [](std::string value) { return value + "A"; }, false},
        {"OneMorePad", [](std::string value) { return value + "="; }, false},
        {"PaddingMissing", withoutPadding, false},
        {"UnusedBitsSet",
         [](std::string value) {
             // The value must have padding, or there is no position to step back from. The last
             // character before it has at least two unused low bits, which an encoder leaves zero,
             // so setting the lowest turns E (4) into F (5) without changing a byte.
             char& last = value[value.find('=') - 1];
             last = kAlphabet[kAlphabet.find(last) | 1];
             return value;
         },
         true},
        {"Minus", at(8, "-"), false},
        {"Underscore", at(8, "_"), false},
        {"Star", at(8, "*"), false},
        {"LineBreaks", at(4, "\r\n"), true},
        {"BlanksAndTabs", [](std::string value) { return " \t" + value.insert(8, " \t ") + "\n "; }, true},
        {"LineEndsAround", [](std::string value) { return "\r\n" + value + "\r\n"; }, true},
    };
    const std::string text = "<doc>" + kParts + signature(reference("#p") + reference("#q")) + "</doc>";
    const std::string digested = digestPhase(text).xml;
    const std::string signedOnce = signPhase(digested).xml;
    // The exact bytes that the engine handed to the sign callback, needed below to sign a changed
    // SignedInfo by hand.
    const std::string signedInfo = calls().signedData.at(0);
    const std::string signatureValue = between(signedOnce, "<ds:SignatureValue>", "<");
    const std::string digestValue = between(digested, "<ds:DigestValue>", "<");
    for (const auto& tampering : tamperings) {
        SCOPED_TRACE(tampering.name);
        const std::string badSignature =
            replaced(signedOnce, signatureValue, tampering.change(signatureValue));
        const std::string spoilt = tampering.change(digestValue);
        // signPhase checks the digests already in place, so it cannot itself produce a signature
        // over a spoilt one.
        EXPECT_EQ(signPhase(replaced(digested, digestValue, spoilt)).code,
                  tampering.accepted ? kOk : kDigestMismatch);
        // Signed anew over the spoilt DigestValue, as a parser reads its line ends, so that only the reading
        // of that value decides.
        std::string asRead = spoilt;
        // A parser reads CR LF as LF. Dropping CR gives the same only while no tampering uses a CR
        // alone.
        std::erase(asRead, '\r');
        const std::string data = replaced(signedInfo, digestValue, asRead);
        int length = 0;
        std::uint8_t* value = nullptr;
        ASSERT_EQ(kCrypto.sign(kDsigRsaSha256, lengthOf(data),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &length, &value),
                  kOk);
        const std::string resigned =
            base64Encode({value, static_cast<std::size_t>(length)}, Base64Layout::kFlat);
        kCrypto.free(value);
        const std::string badDigest =
            replaced(replaced(signedOnce, digestValue, spoilt), signatureValue, resigned);
        // The first has a spoilt signature over good digests, the second a good signature over a
        // spoilt digest.
        for (const std::string* xml : {&badSignature, &badDigest}) {
            EXPECT_EQ(static_cast<bool>(xmlsecAccepts(*xml)), tampering.accepted);
            EXPECT_EQ(verify(*xml) == kOk, tampering.accepted) << *xml;
        }
    }
}

TEST(Verifying, TriesAgainWithoutTheWhiteSpaceBetweenTags) {
    const std::string compact = sign(dsigStripInterTagWhitespace(enveloping("<a> x </a><b/>"))).xml;
    const std::string indented = replaced(compact, "><", ">\r\n  <");
    const std::string spacious = sign(enveloping("\n<a/>\n")).xml;
    // The indented text matches only with the gaps stripped, the spacious one only as it stands,
    // so this order forces a change of treatment each time.
    for (const std::string* xml : {&indented, &spacious, &indented}) EXPECT_EQ(verify(*xml), kOk);
    EXPECT_EQ(verify(replaced(indented, " x ", "x")), 5909);

    // The treatment that matched last is tried first.
    EXPECT_EQ(verify(spacious), kOk);
    // Clears the log after the treatment has settled on spacious, so that one digest proves the
    // first attempt matched.
    calls() = {};
    EXPECT_EQ(verify(spacious), kOk);
    EXPECT_EQ(calls().digested.size(), 1u);
}

TEST(Verifying, ChecksAManifestsReferenceAgainstADataSource) {
    // The Manifest lies inside the document that it digests, so the enveloped transform must leave
    // the Signature out, or the digest would cover itself.
    const std::string manifest =
        "<ds:Object Id=\"o\"><ds:Manifest>" + reference("#d", {kEnveloped}) + "</ds:Manifest></ds:Object>";
    const std::string xml = sign("<doc Id=\"d\">one" + signature(reference("#o"), manifest) + "</doc>").xml;
    const DsigPtr context = parsed(xml);
    DsigHandleArray list = nullptr;
    ASSERT_EQ(XmlDsig_GetSignatureFields(context.get(), 0, {}, {}, {}, {}, {}, {}, {}, {}, &list), kOk);
    // list is reused for each level down: objects, manifests, then references. list[0] is read
    // before the call overwrites list.
    ASSERT_EQ(XmlDsig_GetObject(list[0], {}, {}, {}, {}, {}, {}, &list, {}), kOk);
    ASSERT_EQ(XmlDsig_GetManifest(list[0], {}, {}, &list), kOk);

    EXPECT_EQ(XmlDsig_CheckReferenceDigest(list[0], 1, One{sourceOf(xml)}, &kCrypto), kOk);
    EXPECT_EQ(
        XmlDsig_CheckReferenceDigest(list[0], 1, One{sourceOf(replaced(xml, ">one<", ">two<"))}, &kCrypto),
        5909);
    EXPECT_EQ(XmlDsig_CheckReferenceDigest(list[0], 0, nullptr, &kCrypto), 5080);
}

TEST(Parsing, FindsSignaturesByPositionAndById) {
    const std::string first = signature(reference(""), "<ds:Object id=\"o\"/>", "A");
    const std::string second = unprefixed(signature(reference(""), "<ds:Object Id=\"o\"/>", "B"));
    const std::string xml =
        sign(sign("<doc>" + kParts + first + second + "</doc>", {.id = "A"}).xml, {.id = "B"}).xml;
    const auto idOf = [](const DsigPtr& context) {
        const char* id = nullptr;
        XmlDsig_GetSignatureFields(context.get(), 0, &id, {}, {}, {}, {}, {}, {}, {}, {});
        return std::string{textOf(id)};
    };
    EXPECT_EQ(idOf(make(XmlDsig_ParseSignatureAt, xml.c_str(), 2)), "B");
    // An Id inside a Signature finds that Signature. The part p lies outside both, so the search
    // for it below fails.
    EXPECT_EQ(idOf(make(XmlDsig_ParseSignatureById, xml.c_str(), "o")), "B");
    EXPECT_EQ(outputOf(parsed(xml)), xml);

    DsigPtr none;
    EXPECT_EQ(XmlDsig_ParseSignatureAt(xml.c_str(), 0, outPtr(none)), 5005);
    EXPECT_EQ(XmlDsig_ParseSignatureAt(xml.c_str(), 3, outPtr(none)), 5005);
    EXPECT_EQ(XmlDsig_ParseSignatureById(xml.c_str(), "p", outPtr(none)), 5050);

    int count = 0;
    UtilBlock<DsigHandle*> all;
    EXPECT_EQ(XmlDsig_ParseAllSignatures("<doc/>", &count, outPtr(all)), 5050);
    ASSERT_EQ(XmlDsig_ParseAllSignatures(xml.c_str(), &count, outPtr(all)), kOk);
    ASSERT_EQ(count, 2);
    // Each handle is owned separately from the array, so DsigPtr releases the handle and the block
    // releases the array.
    for (DsigHandle* context : std::span(all.get(), 2)) EXPECT_EQ(verifyWith(DsigPtr{context}, kCrypto), kOk);
}

TEST(Parsing, RefusesASignatureThatLacksARequiredPart) {
    const auto inKeyInfo = [](const std::string& content) {
        return signature(reference("#p"), "<ds:KeyInfo>" + content + "</ds:KeyInfo>");
    };
    const auto inObject = [](const std::string& content) {
        return signature(reference("#p"), "<ds:Object>" + content + "</ds:Object>");
    };
    // Empty values are allowed in a template, but a missing element or attribute is not, and names
    // are case-sensitive: algorithm does not count as Algorithm. A RetrievalMethod without a URI
    // has a code of its own.
    const std::pair<std::string, int> cases[] = {
        {replaced(signature(""), "<ds:SignatureValue/>", ""), 5080},
        {replaced(signature(reference("#p")), "Method Algorithm", "Method algorithm"), 5080},
        {signature(""), 5080},
        {signature("<ds:Reference><ds:DigestValue/></ds:Reference>"), 5080},
        {inKeyInfo("<ds:KeyValue><ds:RSAKeyValue><ds:Modulus/></ds:RSAKeyValue></ds:KeyValue>"), 5080},
        {inKeyInfo(
             "<ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName/></ds:X509IssuerSerial></ds:X509Data>"),
         5080},
        {inKeyInfo("<ds:RetrievalMethod Type=\"#X509Data\"/>"), 5004},
        {inObject("<ds:SignatureProperties><ds:SignatureProperty/></ds:SignatureProperties>"), 5080},
        {inObject("<ds:Manifest>" + replaced(reference(""), "<ds:DigestValue/>", "") + "</ds:Manifest>"),
         5080},
    };
    for (const auto& [text, code] : cases) {
        DsigPtr context;
        EXPECT_EQ(XmlDsig_ParseSignatureAt(text.c_str(), 1, outPtr(context)), code) << text;
    }
}

}  // namespace
}  // namespace vela::xmltest
