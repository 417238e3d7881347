// What another verifier would read otherwise than the engine's readers is refused on every way that reads a
// Signature, and so is what it could not read at all; xmlsec1 judges both sides.
#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

const std::string kBody = "<part Id=\"p\">pay 1000</part><part Id=\"q\">pay 9000</part>";
const std::string kForeignSpace = " xmlns:f=\"urn:f\"";

std::string document(const std::string& signature) {
    return "<doc>" + kBody + signature + "</doc>";
}

/// The template over #p, with `from` written as `to`.
std::string bent(const std::string& from, const std::string& to, const std::string& tail = "") {
    return replaced(document(signature(reference("#p", {kC14n}), tail)), from, to);
}

/// The start of an element that holds the attribute in another namespace and then unqualified, up to the "=".
std::string qualifiedFirst(const std::string& element, const std::string& attribute,
                           const std::string& other) {
    return "<ds:" + element + kForeignSpace + " f:" + attribute + "=\"" + other + "\" " + attribute + "=";
}

struct Case {
    std::string name;
    std::string text;
    int code;
    bool writesKeyInfo =
        true;  ///< Whether the signing calls write a KeyInfo of their own over the template's.
};

std::vector<Case> cases() {
    const std::string sha1 = kDsig + "sha1";
    const std::string keyInfo =
        "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>!!!</ds:X509Certificate>"
        "</ds:X509Data></ds:KeyInfo>";
    const std::string properties =
        "<ds:Object><ds:SignatureProperties><ds:SignatureProperty Target=\"#S\">at noon"
        "</ds:SignatureProperty></ds:SignatureProperties></ds:Object>";
    return {
        // xmlsec1 takes the first attribute of the name in any namespace.
        {"QualifiedUriFirst", bent("<ds:Reference URI=", qualifiedFirst("Reference", "URI", "#q")), 5080},
        {"QualifiedUriLast", bent("URI=\"#p\"", "URI=\"#p\"" + kForeignSpace + " f:URI=\"#q\""), 5080},
        {"QualifiedUriAlone",
         bent("<ds:Reference URI=\"#p\"", "<ds:Reference" + kForeignSpace + " f:URI=\"#q\""), 5080},
        {"QualifiedType",
         bent("URI=\"#p\"", "URI=\"#p\"" + kForeignSpace + " f:Type=\"" + kDsig + "Object\""), 5080},
        {"QualifiedDigestMethod",
         bent("<ds:DigestMethod Algorithm=", qualifiedFirst("DigestMethod", "Algorithm", sha1)), 5080},
        // A comment that only the other method keeps tells them apart.
        {"QualifiedCanonicalizationMethod",
         replaced(bent("<ds:CanonicalizationMethod Algorithm=",
                       qualifiedFirst("CanonicalizationMethod", "Algorithm", kWithComments)),
                  "<ds:SignedInfo>", "<ds:SignedInfo><!-- c -->"),
         5080},
        {"QualifiedSignatureMethod",
         bent("<ds:SignatureMethod Algorithm=",
              qualifiedFirst("SignatureMethod", "Algorithm", kDsig + "rsa-sha1")),
         5080},
        {"QualifiedTransform",
         replaced(replaced(bent("<ds:Transform Algorithm=",
                                qualifiedFirst("Transform", "Algorithm", kWithComments)),
                           "#p", "#xpointer(id('p'))"),
                  "pay 1000", "pay <!-- c -->1000"),
         5080},
        {"QualifiedTarget",
         bent("<ds:SignatureProperty Target=", qualifiedFirst("SignatureProperty", "Target", "#T"),
              properties),
         5080},
        {"QualifiedInTheKeyInfo",
         bent("<ds:SignatureValue/>", "<ds:SignatureValue/><ds:KeyInfo><ds:RetrievalMethod" + kForeignSpace +
                                          " f:URI=\"#q\"/></ds:KeyInfo>"),
         5080},
        // A verifier decodes what a KeyInfo that the signer leaves as it is holds.
        {"CertificateNotBase64", bent("<ds:SignatureValue/>", "<ds:SignatureValue/>" + keyInfo), 5080, false},
        {"SkiNotBase64",
         bent("<ds:SignatureValue/>",
              "<ds:SignatureValue/>" + replaced(keyInfo, "X509Certificate", "X509SKI")),
         5080, false},
        {"CrlPaddedTwice",
         bent("<ds:SignatureValue/>",
              "<ds:SignatureValue/>" +
                  replaced(replaced(keyInfo, "X509Certificate", "X509CRL"), "!!!", "AA==AA==")),
         5080, false},
        // Fragments that name an element by an Id that no verifier can resolve.
        {"FragmentWithABlank", replaced(bent("#p", "#a b"), "Id=\"p\"", "Id=\"a b\""), 5050},
        {"FragmentWithAQuote", replaced(bent("#p", "#a'b"), "Id=\"p\"", "Id=\"a'b\""), 5050},
        {"PointerWithABlank", replaced(bent("#p", "#xpointer(id('a b'))"), "Id=\"p\"", "Id=\"a b\""), 5050},
        // What the verifier's parser refuses.
        {"ExternalParameterEntity",
         "<!DOCTYPE doc [<!ENTITY % e SYSTEM \"e.dtd\">%e;]>" + document(signature(reference("#p"))), 5080},
        // A DOCTYPE that a reader of the declared encoding reads otherwise than the engine.
        {"DoctypeBeyondAscii",
         declaration("GBK") + "<!DOCTYPE doc [<!ENTITY e \"\xB2\xE2\">]>" +
             document(signature(reference("#p"))),
         5080},
    };
}

int parsedAndVerified(const std::string& text) {
    return verify(replaced(text, "<ds:DigestValue/>", "<ds:DigestValue>AA==</ds:DigestValue>"));
}

TEST(Reading, WhatAnotherVerifierReadsOtherwiseIsRefusedOnEveryWay) {
    const rig::TempDir folder;
    for (const Case& each : cases()) {
        SCOPED_TRACE(each.name + ("\n" + each.text));
        const SignOptions options{.directory = folder.path(), .writesKeyInfo = each.writesKeyInfo};
        const std::pair<const char*, std::function<int()>> ways[] = {
            {"sign", [&] { return sign(each.text, options).code; }},
            {"digestPhase", [&] { return digestPhase(each.text, options).code; }},
            {"signPhase", [&] { return signPhase(each.text, options).code; }},
            {"outsideSignerPhase", [&] { return outsideSignerPhase(each.text, options).code; }},
            {"parsedAndVerified", [&] { return parsedAndVerified(each.text); }},
        };
        for (const auto& [way, run] : ways) {
            EXPECT_EQ(run(), each.code) << way;
            EXPECT_THAT(calls().signedData, testing::IsEmpty()) << way;
        }
        // What xmlsec1 signs of it verifies, which needs that both read the same, or is refused alike.
        if (const auto theirs = xmlsecSignedIfItCan(each.text, folder)) {
            EXPECT_THAT(verify(*theirs), testing::AnyOf(kOk, each.code)) << *theirs;
        }
    }
}

// A Manifest is digested when the Object's handle holds it. Given as the Object's content, it would be signed
// with its DigestValue empty.
TEST(Reading, AManifestInTheContentOfAnObjectIsRefused) {
    const std::string text = document(signature(reference("#p")));
    const std::string manifest =
        "<ds:Manifest xmlns:ds=\"" + kDsig + "\">" + reference("#q") + "</ds:Manifest>";
    const DsigPtr inContent =
        make(XmlDsig_NewObject, "o", nullptr, nullptr, manifest.c_str(), 0, nullptr, 0, nullptr);
    const DsigPtr source = sourceOf(text);
    DsigPtr context;
    calls() = {};
    EXPECT_EQ(XmlDsig_SignTemplate("S", load(text).get(), 0, nullptr, signerKeyInfo().get(), 1,
                                   One{inContent}, 1, One{source}, &kCrypto, outPtr(context)),
              5080);
    const DsigPtr whole = make(XmlDsig_NewReference, nullptr, kDsigUntyped, "#p", kDsigSha256, 0, nullptr);
    EXPECT_EQ(XmlDsig_CreateSignature("S", kDsigC14n, kDsigRsaSha256, 1, One{whole}, signerKeyInfo().get(), 1,
                                      One{inContent}, 1, One{source}, &kCrypto, outPtr(context)),
              5080);
    EXPECT_THAT(calls().signedData, testing::IsEmpty());

    const DsigPtr listed = make(XmlDsig_NewReference, nullptr, kDsigUntyped, "#q", kDsigSha256, 0, nullptr);
    const DsigPtr asHandle = make(XmlDsig_NewObject, "o", nullptr, nullptr, nullptr, 0, nullptr, 1,
                                  One{make(XmlDsig_NewManifest, nullptr, 1, One{listed})});
    const std::string xml = outputOf(make(XmlDsig_SignTemplate, "S", load(text).get(), 0, nullptr,
                                          signerKeyInfo().get(), 1, One{asHandle}, 1, One{source}, &kCrypto));
    EXPECT_TRUE(xmlsecAccepts(xml));
    EXPECT_FALSE(xmlsecAccepts(replaced(xml, "pay 9000", "pay 9001")));
}

// The engine's own writer holds the values that a KeyInfo handle gives to the same rule.
TEST(Reading, AKeyInfoOfTheSignerThatIsNotBase64IsNotWritten) {
    const std::string text = document(signature(reference("#p")));
    const DsigPtr item = make(XmlDsig_NewX509Item, kDsigX509Certificate, "!!!");
    const DsigPtr data = make(XmlDsig_NewX509Data, 0, nullptr, 1, One{item});
    const DsigPtr keyInfo = make(XmlDsig_NewKeyInfo, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 1,
                                 One{data}, nullptr, nullptr, nullptr);
    DsigPtr context;
    calls() = {};
    EXPECT_EQ(XmlDsig_SignTemplate("S", load(text).get(), 0, nullptr, keyInfo.get(), 0, nullptr, 1,
                                   One{sourceOf(text)}, &kCrypto, outPtr(context)),
              5080);
    EXPECT_THAT(calls().signedData, testing::IsEmpty());
}

}  // namespace
}  // namespace vela::xmltest
