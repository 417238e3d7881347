// The handles, and their way into elements and back.
#include "xmldsig/documents/serializer.h"
#include "xmldsig/helpers.h"
#include "xmldsig/model/utilities.h"
#include "xmldsig/writers/writers.h"

namespace vela::xmltest {
namespace {

const std::string kXPath = "http://www.w3.org/TR/1999/REC-xpath-19991116";

/// The content of a Signature after its SignatureValue, with every kind of element.
const std::string kTail =
    "<KeyInfo Id=\"k\"><KeyName>a&amp;b</KeyName>"
    "<KeyValue><RSAKeyValue><Modulus>m</Modulus><Exponent>e</Exponent></RSAKeyValue></KeyValue>"
    "<RetrievalMethod URI=\"\" Type=\"" +
    kDsig + "X509Data\"><Transforms><Transform Algorithm=\"" + kXPath +
    "\">a &lt; b</Transform></Transforms></RetrievalMethod>"
    "<X509Data><X509IssuerSerial><X509IssuerName>n</X509IssuerName><X509SerialNumber>1</X509SerialNumber>"
    "</X509IssuerSerial><X509CRL>Yw==</X509CRL><X509SKI/></X509Data></KeyInfo>"
    "<Object Id=\"o\">text<Manifest Id=\"m\"/><SignatureProperties Id=\"ps\">"
    "<SignatureProperty Id=\"p\" Target=\"#S\"><t xmlns=\"urn:t\">now</t></SignatureProperty>"
    "</SignatureProperties></Object></Signature>";

// Builds the KeyInfo that kTail spells out when lastKind is kDsigX509Ski; other kinds change only
// its last X509 item. The handles of the parts are released when this returns, so the result has
// to keep its children alive by itself.
DsigPtr fullKeyInfo(int lastKind) {
    const DsigPtr name = make(XmlDsig_NewKeyName, "a&b");
    // The three x texts occur nowhere in kTail, so a writer that put one of them beside the
    // RSAKeyValue would fail the comparison. The same goes for the x texts given to the KeyInfo
    // below and to the Object in signWith.
    const DsigPtr value =
        make(XmlDsig_NewKeyValue, 1, One{make(XmlDsig_NewRsaKeyValue, "m", "e")}, "x", "x", "x");
    const DsigPtr method = make(XmlDsig_NewRetrievalMethod, "", kDsigRetrieveX509Data, 1,
                                One{make(XmlDsig_NewTransform, kDsigXPath, "a < b")});
    const DsigPtr crl = make(XmlDsig_NewX509Item, kDsigX509Crl, "Yw==");
    const DsigPtr last = make(XmlDsig_NewX509Item, lastKind, nullptr);
    DsigHandle* const items[] = {crl.get(), last.get()};
    const DsigPtr data =
        make(XmlDsig_NewX509Data, 1, One{make(XmlDsig_NewX509IssuerSerial, "n", "1")}, 2, items);
    return make(XmlDsig_NewKeyInfo, "k", 1, One{name}, 1, One{value}, 1, One{method}, 1, One{data}, "x", "x",
                "x");
}

// Adds the Object to a template whose only Reference names #o, so that Reference resolves just
// because the same call brings an element with the Id o. The caller gets the code of the signing
// call, and the signed result in context.
int signWith(const DsigPtr& keyInfo, const char* content, DsigPtr& context) {
    const DsigPtr property = make(XmlDsig_NewSignatureProperty, "p", "#S", "<t xmlns='urn:t'>now</t>");
    // The properties are passed before the Manifest, yet kTail has the Manifest first: the writer
    // sets the order, after the text content.
    const DsigPtr object = make(XmlDsig_NewObject, "o", "x", "x", content, 1,
                                One{make(XmlDsig_NewSignatureProperties, "ps", 1, One{property})}, 1,
                                One{make(XmlDsig_NewManifest, "m", 0, nullptr)});
    return XmlDsig_SignTemplate("S", load(unprefixed(signature(reference("#o")))).get(), 0, nullptr,
                                keyInfo.get(), 1, One{object}, 0, nullptr, &kCrypto, outPtr(context));
}

TEST(Model, WritesEveryKindOfElement) {
    DsigPtr context;
    ASSERT_EQ(signWith(fullKeyInfo(kDsigX509Ski), "text", context), kOk);
    EXPECT_EQ(between(outputOf(context), "</SignatureValue>", "\r\n"), kTail);

    EXPECT_EQ(signWith(fullKeyInfo(115), "text", context), 5004);
    EXPECT_EQ(signWith(fullKeyInfo(kDsigX509Ski), "no XML can hold \x01", context), 5080);
}

TEST(Model, AWriterChecksACodeBeforeItAttachesTheElement) {
    // Signs with one part that carries a refused code, expects 5004, and then runs the digest
    // phase over the same document, whose output shows what the failed call left in it.
    const auto leftBy = [](const DsigPtr& reference, const DsigPtr& keyInfo) {
        const DsigPtr document = load("<doc>x" + unprefixed(signature(xmltest::reference(""))) + "</doc>");
        DsigPtr context;
        EXPECT_EQ(XmlDsig_SignTemplate("S", document.get(), reference ? 1 : 0, One{reference}, keyInfo.get(),
                                       0, nullptr, 0, nullptr, &kCrypto, outPtr(context)),
                  5004);
        return outputOf(make(XmlDsig_CalcTemplateDigest, "S", document.get(), 0, nullptr, 0, nullptr, 0,
                             nullptr, &kCrypto));
    };
    const DsigPtr typed = make(XmlDsig_NewReference, nullptr, 3, "#p", kDsigSha1, 0, nullptr);
    EXPECT_THAT(leftBy(typed, signerKeyInfo()), Not(HasSubstr("#p")));
    const DsigPtr method = make(XmlDsig_NewRetrievalMethod, "#p", 107, 0, nullptr);
    const DsigPtr keyInfo = make(XmlDsig_NewKeyInfo, nullptr, 0, nullptr, 0, nullptr, 1, One{method}, 0,
                                 nullptr, nullptr, nullptr, nullptr);
    // The KeyInfo was already in place when its RetrievalMethod was refused, so it remains, but
    // empty.
    EXPECT_THAT(leftBy(nullptr, keyInfo), HasSubstr("<KeyInfo/>"));

    const std::string withMethod = "<ds:CanonicalizationMethod Algorithm=\"" + kC14n + "\"/></ds:SignedInfo>";
    // Each case stops at a different step: 53 fails before anything is put into SignedInfo, while
    // 51 passes and writes its CanonicalizationMethod before 47 is refused. The closing tag in
    // withMethod shows that no SignatureMethod follows.
    const std::tuple<int, int, int, std::string> cases[] = {{53, 42, 5004, "<ds:SignedInfo/>"},
                                                            {51, 47, 7718, withMethod}};
    for (const auto& [canonicalization, signatureMethod, code, signedInfo] : cases) {
        DsigSite site;
        EXPECT_EQ(dsigBuildSignature(std::nullopt, std::nullopt, canonicalization, signatureMethod, site),
                  code);
        std::string xml;
        ASSERT_EQ(dsigSerializeDocument(*site.document, Signatures::kKept, xml), kOk);
        EXPECT_THAT(xml, HasSubstr(signedInfo));
    }
}

// Parses a Signature that ends in kTail and hands its parts to the tests. The raw handles and
// arrays are not released by the tests, while context_, from which they were read, is held until
// the test ends.
class ParsedModel : public testing::Test {
protected:
    ParsedModel() {
        const std::string references =
            replaced(reference("#王", {kWithComments}, kMore + "rsa-sha256"), " URI", " ID=\"r\" URI");
        const std::string text = replaced(unprefixed(signature(references)), "</Signature>", kTail);
        // A lone d is no complete base64, yet HoldsSignedInfo gets it back as it stands, so
        // parsing does not decode the value.
        context_ = make(XmlDsig_ParseSignatureAt,
                        replaced(text, "<DigestValue/>", "<DigestValue>d</DigestValue>").c_str(), 1);
        XmlDsig_GetSignatureFields(context_.get(), 0, {}, &canonicalization_, &method_, {}, {}, &references_,
                                   &keyInfo_, {}, &objects_);
    }

    DsigPtr context_;
    int canonicalization_ = 0;
    int method_ = 0;
    DsigHandleArray references_ = nullptr;
    DsigHandle* keyInfo_ = nullptr;
    DsigHandleArray objects_ = nullptr;

    // For the getters' outputs.
    std::array<const char*, 3> text_{};
    std::array<int, 3> number_{};
    DsigHandleArray list_ = nullptr;

    // Joins the first count texts with bars, so that one comparison covers several outputs. Those
    // entries must not be null, which is why a null text is compared directly.
    std::string texts(int count) const {
        std::string joined = text_[0];
        for (int i = 1; i < count; ++i) joined.append("|").append(text_[i]);
        return joined;
    }
};

TEST_F(ParsedModel, HoldsSignedInfo) {
    EXPECT_EQ(canonicalization_, 51);
    EXPECT_EQ(method_, 43);
    ASSERT_EQ(XmlDsig_GetReference(references_[0], &text_[0], &number_[0], &number_[1], &text_[1], &text_[2],
                                   &number_[2], &list_),
              kOk);
    EXPECT_EQ(texts(3), "r|d|#王");
    EXPECT_THAT(number_, testing::ElementsAre(0, 13, 1));
    ASSERT_EQ(XmlDsig_GetTransform(list_[0], &number_[0], &text_[0]), kOk);
    EXPECT_EQ(number_[0], 52);
    EXPECT_EQ(text_[0], nullptr);
}

TEST_F(ParsedModel, HoldsTheKeyInfo) {
    DsigHandleArray names, values, methods, data, items;
    ASSERT_EQ(
        XmlDsig_GetKeyInfo(keyInfo_, &text_[0], {}, &names, {}, &values, {}, &methods, {}, &data, {}, {}, {}),
        kOk);
    XmlDsig_GetKeyName(names[0], &text_[1]);
    EXPECT_EQ(texts(2), "k|a&b");

    XmlDsig_GetKeyValue(values[0], {}, &list_, {}, {}, {});
    XmlDsig_GetRsaKeyValue(list_[0], &text_[0], &text_[1]);
    EXPECT_EQ(texts(2), "m|e");

    XmlDsig_GetRetrievalMethod(methods[0], &text_[0], &number_[0], {}, &list_);
    XmlDsig_GetTransform(list_[0], {}, &text_[1]);
    // The URI is present but empty, so nothing stands before the bar; the transform's text comes
    // back with its entity resolved.
    EXPECT_EQ(texts(2), "|a < b");

    XmlDsig_GetX509Data(data[0], {}, &list_, {}, &items);
    XmlDsig_GetX509IssuerSerial(list_[0], &text_[0], &text_[1]);
    // The text has the X509CRL before the X509SKI, but the list has the SKI, 111, first and the
    // CRL, 114, second. number_[0] still holds the 103 that the RetrievalMethod gave as its type.
    XmlDsig_GetX509Item(items[0], &number_[1], {});
    XmlDsig_GetX509Item(items[1], &number_[2], &text_[2]);
    EXPECT_EQ(texts(3), "n|1|Yw==");
    EXPECT_THAT(number_, testing::ElementsAre(103, 111, 114));
}

TEST_F(ParsedModel, HoldsTheObjects) {
    DsigHandleArray manifests = nullptr;
    ASSERT_EQ(XmlDsig_GetObject(objects_[0], &text_[0], {}, {}, {}, &list_, {}, &manifests, &text_[1]), kOk);
    XmlDsig_GetManifest(manifests[0], &text_[2], {}, {});
    EXPECT_EQ(texts(3), "o|text|m");
    // list_[0] is read as the argument before the call stores the next list in list_, so one
    // variable can lead from level to level.
    XmlDsig_GetSignatureProperties(list_[0], {}, {}, &list_);
    XmlDsig_GetSignatureProperty(list_[0], &text_[0], &text_[1], &text_[2]);
    EXPECT_EQ(texts(3), "p|#S|now");
}

// Two Manifests share one Reference. After the caller's own handle and the first Manifest are
// released, the second must still keep the Reference alive.
TEST(Model, AChildOutlivesItsMakerAndItsParent) {
    DsigPtr child = make(XmlDsig_NewReference, nullptr, kDsigUntyped, "", kDsigSha1, 0, nullptr);
    DsigPtr first = make(XmlDsig_NewManifest, nullptr, 1, One{child});
    const DsigPtr second = make(XmlDsig_NewManifest, nullptr, 1, One{child});
    child.reset();
    first.reset();

    DsigHandleArray list = nullptr;
    const char* id = "stale";
    const char* uri = nullptr;
    ASSERT_EQ(XmlDsig_GetManifest(second.get(), {}, {}, &list), kOk);
    ASSERT_EQ(XmlDsig_GetReference(list[0], &id, {}, {}, {}, &uri, {}, {}), kOk);
    // An absent Id clears the caller's variable to null, whereas an empty URI comes back as an
    // empty text, so that the two can be told apart.
    EXPECT_STREQ(id, nullptr);
    EXPECT_STREQ(uri, "");
}

TEST(Model, RefusesHandlesOfTheWrongType) {
    const DsigPtr name = make(XmlDsig_NewKeyName, "n");
    const char* text = "stale";
    int number = 7;
    // Even a refused getter resets its outputs, so the caller is not left with the stale 7 or the
    // stale text.
    EXPECT_EQ(XmlDsig_GetTransform(name.get(), &number, &text), 5006);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(XmlDsig_GetSignedXml(nullptr, &text), 5006);

    DsigPtr made;
    EXPECT_EQ(XmlDsig_NewManifest(nullptr, 1, One{name}, outPtr(made)), 5006);
    EXPECT_EQ(XmlDsig_NewManifest(nullptr, 1, nullptr, outPtr(made)), 5005);
    EXPECT_EQ(XmlDsig_SignTemplateDigest("S", name.get(), nullptr, &kCrypto, outPtr(made)), 5006);
    EXPECT_EQ(XmlDsig_SignTemplateDigest(nullptr, load("<a/>").get(), nullptr, &kCrypto, outPtr(made)), 5005);
    EXPECT_EQ(XmlDsig_Release(nullptr), kOk);
}

TEST(Model, Utilities) {
    // The time lies 29109 seconds after midnight, which is 8 hours, 5 minutes and 9 seconds; three
    // zeros close the text.
    EXPECT_EQ(dsigUtcTimestamp(1585037109), "20200324080509000");
    DsigListEntry second{2, {}, nullptr};
    DsigListEntry first{1, {}, &second};
    EXPECT_EQ(dsigFindListEntry(&first, 2), &second);
    EXPECT_EQ(dsigFindListEntry(&first, 3), nullptr);
}

}  // namespace
}  // namespace vela::xmltest
