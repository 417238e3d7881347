// Signing templates, and verifying. What is reported as signed must verify, and say what the template said.
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <span>

#include "fuzz/harness.h"
#include "fuzz/signature_reading.h"
#include "fuzz/xml.h"
#include "support/heap.h"
#include "xmldsig/documents/document.h"
#include "xmldsig/documents/parser.h"
#include "xmldsig/model/identifiers.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/xmldsig.h"

namespace vela::fuzz {
namespace {

constexpr char kId[] = "S";
constexpr int kUpToNul = -1;

/// What the slots were given for one input.
std::set<std::string> hashed;

/// The engine does not look inside a digest or a signature, so one hash serves for all.
int hashSlot(int /*algorithm*/, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    *outLength = SHA_DIGEST_LENGTH;
    *out = SHA1(data, length, static_cast<std::uint8_t*>(std::malloc(SHA_DIGEST_LENGTH)));
    hashed.emplace(textOf(data, length));
    return kOk;
}

int verifySlot(int /*algorithm*/, int length, const std::uint8_t* data, int size, const std::uint8_t* value) {
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> hash{};
    SHA1(data, length, hash.data());
    return std::ranges::equal(hash, bytesOf(value, size)) ? kOk : kSignatureInvalid;
}

constexpr DsigCryptoCallbacks kCallbacks{std::free, hashSlot, hashSlot, verifySlot};

/// A list of one, for the length of the full expression.
std::array<DsigHandle*, 1> listOf(const DsigPtr& handle) {
    return {handle.get()};
}

DsigPtr sourceOf(const std::string& text, const char* baseUri = "") {
    DsigPtr source;
    check(XmlDsig_NewDataSource(kDsigSourceLocal, baseUri, text.c_str(), 0, nullptr, outPtr(source)) == kOk);
    return source;
}

DsigPtr newKeyInfo() {
    DsigPtr name;
    DsigPtr keyInfo;
    XmlDsig_NewKeyName("key", outPtr(name));
    check(XmlDsig_NewKeyInfo(nullptr, 1, listOf(name).data(), 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                             nullptr, nullptr, outPtr(keyInfo)) == kOk);
    return keyInfo;
}

using Operation = int (*)(DsigHandle* document, DsigHandleArray sources, DsigHandle** out);

int signAtOnce(DsigHandle* document, DsigHandleArray sources, DsigHandle** out) {
    return XmlDsig_SignTemplate(kId, document, 0, nullptr, newKeyInfo().get(), 0, nullptr, 1, sources,
                                &kCallbacks, out);
}

int digestFirst(DsigHandle* document, DsigHandleArray sources, DsigHandle** out) {
    return XmlDsig_CalcTemplateDigest(kId, document, 0, nullptr, 0, nullptr, 1, sources, &kCallbacks, out);
}

int signAfterwards(DsigHandle* document, DsigHandleArray /*sources*/, DsigHandle** out) {
    return XmlDsig_SignTemplateDigest(kId, document, newKeyInfo().get(), &kCallbacks, out);
}

int signByResolver(DsigHandle* document, DsigHandleArray sources, DsigHandle** out) {
    return XmlDsig_SignTemplateByResolver(kId, document, 0, nullptr, nullptr, 0, nullptr, 1, sources,
                                          &kCallbacks, out);
}

/// Goes the control's way; nothing when the text is refused.
std::optional<std::string> run(Operation operation, std::string_view text) {
    const auto stripped = withoutDoctype(text);
    DsigPtr document;
    if (!stripped || XmlDsig_NewDocument(kUpToNul, stripped->c_str(), 0, outPtr(document)) != kOk)
        return std::nullopt;
    DsigPtr context;
    if (operation(document.get(), listOf(sourceOf(*stripped)).data(), outPtr(context)) != kOk)
        return std::nullopt;
    const char* output = nullptr;
    check(XmlDsig_GetSignedXml(context.get(), &output) == kOk);
    return withDoctypeOf(text, output);
}

/// The References of Manifests, which verifying leaves to its caller. Counts them, with SignedInfo's.
int checkManifests(const DsigPtr& signature, const std::string& text, std::size_t& count) {
    int objectCount = 0;
    DsigHandleArray objects = nullptr;
    XmlDsig_GetSignatureFields(signature.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &objectCount, &objects);
    for (const DsigHandle* object : std::span(objects, objectCount)) {
        int manifestCount = 0;
        DsigHandleArray manifests = nullptr;
        XmlDsig_GetObject(object, nullptr, nullptr, nullptr, nullptr, nullptr, &manifestCount, &manifests,
                          nullptr);
        for (const DsigHandle* manifest : std::span(manifests, manifestCount)) {
            int referenceCount = 0;
            DsigHandleArray references = nullptr;
            XmlDsig_GetManifest(manifest, nullptr, &referenceCount, &references);
            count += referenceCount;
            for (const DsigHandle* reference : std::span(references, referenceCount))
                QX_TRY(
                    XmlDsig_CheckReferenceDigest(reference, 1, listOf(sourceOf(text)).data(), &kCallbacks));
        }
    }
    return kOk;
}

/// Every Reference that the Signature has must have been digested, and must verify.
int verify(const std::string& text, std::size_t references) {
    DsigPtr signature;
    QX_TRY(XmlDsig_ParseSignatureById(text.c_str(), kId, outPtr(signature)));
    QX_TRY(XmlDsig_Verify(signature.get(), 0, nullptr, 0, nullptr, &kCallbacks, nullptr));
    int count = 0;
    XmlDsig_GetSignatureFields(signature.get(), 0, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr, nullptr, nullptr);
    std::size_t checked = count;
    QX_TRY(checkManifests(signature, text, checked));
    return checked == references ? kOk : kDigestMismatch;
}

/// Each fragment that a Reference of the Signature names is the Id of one element, under every rule.
void checkFragments(const xmlNode* root, const xmlNode* signature) {
    std::vector<const xmlNode*> lists = childrenOf(signature, "SignedInfo");
    for (const xmlNode* object : childrenOf(signature, "Object")) {
        for (const xmlNode* manifest : childrenOf(object, "Manifest")) lists.push_back(manifest);
    }
    for (const xmlNode* list : lists) {
        for (const xmlNode* reference : childrenOf(list, "Reference")) {
            const auto uri = attributeOf(reference, "URI");
            if (const auto id = uri ? fragmentOf(*uri) : std::nullopt) check(holdersOf(root, *id) == 1);
        }
    }
}

void checkSigned(const std::optional<std::string>& output, const std::optional<std::string>& content) {
    if (!output) return;
    check(contentOf(*output) == content);
    ParsedXml xml;
    check(parseXml(toUtf8(declaredCodePage(*output), *output).value(), xml) == kOk);
    const xmlNode* root = xmlDocGetRootElement(xml.tree.get());
    check(!holdsLookAlike(root) && readsAsDeclared(*output));
    const Signed found = findSigned(root, kId);
    check(found.signature != nullptr);
    checkFragments(root, found.signature);
    // A verifier finds only the outer one of nested Signatures, and one of several elements with the Id.
    if (!found.isNested && !found.isAmbiguous) check(verify(*output, found.references) == kOk);
    if (!found.isAmbiguous && hasEmptyUri(found)) check(hashed.contains(withoutSignatures(*xml.tree)));
}

bool loads(const std::string& text) {
    const QuietLibxml quiet;
    DocumentPtr document;
    return dsigLoadSignatureXml(text, document) == kOk;
}

/// Whether the text holds an element named Signature of the namespace that is not a Signature.
bool textHoldsLookAlike(const std::string& text) {
    const QuietLibxml quiet;
    ParsedXml xml;
    const auto utf8 = toUtf8(declaredCodePage(text), text);
    return utf8 && parseXml(*utf8, xml) == kOk && holdsLookAlike(xmlDocGetRootElement(xml.tree.get()));
}

void parseAll(const std::string& text) {
    int count = 0;
    UtilBlock<DsigHandle*> signatures;
    XmlDsig_ParseAllSignatures(text.c_str(), &count, outPtr(signatures));
    for (DsigHandle* signature : std::span(signatures.get(), count)) {
        if (XmlDsig_Verify(signature, 1, listOf(sourceOf(text, "urn:doc")).data(), 0, nullptr, &kCallbacks,
                           nullptr) == kOk)
            check(!textHoldsLookAlike(text));
        XmlDsig_Release(signature);
    }
}

// The seeds.

std::string method(const std::string& name, Identifiers table, int code) {
    return "<ds:" + name + " Algorithm=\"" + identifierOf(table, code) + "\"/>";
}

std::string reference(const std::string& uri, int transform = kDsigC14n) {
    return "<ds:Reference URI=\"" + uri + "\"><ds:Transforms>" + method("Transform", kTransforms, transform) +
           "</ds:Transforms>" + method("DigestMethod", kDigestMethods, kDsigSha1) +
           "<ds:DigestValue></ds:DigestValue></ds:Reference>";
}

std::string signature(const std::string& references, const std::string& tail = "") {
    return std::string{"<ds:Signature Id=\"S\" xmlns:ds=\""} + kDsigNamespace + "\"><ds:SignedInfo>" +
           method("CanonicalizationMethod", kTransforms, kDsigC14n) +
           method("SignatureMethod", kSignatureMethods, kDsigRsaSha1) + references +
           "</ds:SignedInfo> <ds:SignatureValue Id=\"v\"></ds:SignatureValue>" + tail + "</ds:Signature>";
}

constexpr char kKeyInfo[] =
    R"(<ds:KeyInfo Id="k"><ds:KeyName Id="n">n</ds:KeyName><ds:RetrievalMethod URI="#p"/><ds:KeyValue>)"
    "<ds:RSAKeyValue><ds:Modulus/><ds:Exponent/></ds:RSAKeyValue></ds:KeyValue><ds:X509Data><ds:X509SKI/>"
    "<ds:X509IssuerSerial><ds:X509IssuerName/><ds:X509SerialNumber/></ds:X509IssuerSerial></ds:X509Data>"
    "</ds:KeyInfo>";

constexpr char kProperties[] =
    R"(<ds:Object Id="o"><ds:SignatureProperties><ds:SignatureProperty Target="#S">)"
    "t</ds:SignatureProperty></ds:SignatureProperties></ds:Object>";

}  // namespace

Corpus prepare() {
    xmlSetExternalEntityLoader(
        [](const char*, const char*, xmlParserCtxt*) -> xmlParserInput* { std::abort(); });

    const std::string manifest =
        "<ds:Object><ds:Manifest Id=\"m\">" + reference("#p") + "</ds:Manifest></ds:Object>";
    std::vector<std::string> seeds = documentsAround(signature(reference("", kDsigEnveloped)));
    for (const std::string& each : {
             signature(reference("#d", kDsigEnveloped) + reference("#k"), kKeyInfo),
             signature(reference("#m") + reference("#o"), manifest + kProperties),
             signature(reference("#xpointer(id('p'))", kDsigC14nWithComments) +
                       reference(kOnlyFile, kDsigXslt)),
         }) {
        seeds.push_back(documentsAround(each).front());
        seeds.push_back(run(signAtOnce, seeds.back()).value());
    }
    seeds.push_back(documentsAround(signature(reference("#m"), kKeyInfo + manifest)).front());
    for (const char* uri : {"#n", "#v", "#xpointer(//part)", "urn:doc#p"})
        seeds.push_back(documentsAround(signature(reference(uri))).front());
    seeds.push_back(signature(reference("#o"), kProperties));
    // A Reference with another prefix than its Signature, and a Signature inside a look-alike.
    const std::string filled = "<DigestValue>AAAA</DigestValue>";
    seeds.push_back(
        documentsAround(signature("<Reference xmlns=\"" + std::string{kDsigNamespace} + "\" URI=\"#p\">" +
                                  method("DigestMethod", kDigestMethods, kDsigSha1) + filled +
                                  "</Reference>"))
            .front());
    seeds.push_back(documentsAround("<Signature xmlns=\"urn:b\"><SignedInfo>pay</SignedInfo>" +
                                    signature(reference("#p")) + "</Signature>")
                        .front());
    // Elements of the namespace named Signature that are none, beside a real one.
    const std::string dsig = kDsigNamespace;
    for (const std::string& lookAlike : {
             "<ds:Signature xmlns:ds=\"" + dsig + "\">pay 1000</ds:Signature>",
             "<ds:Signature xmlns:ds=\"" + dsig + "\"><ds:SignedInfo>pay</ds:SignedInfo></ds:Signature>",
             "<Signature xmlns=\"" + dsig + "\"><sum>pay 1000</sum></Signature>",
         })
        seeds.push_back(documentsAround(lookAlike + signature(reference("", kDsigEnveloped))).front());
    // Ids under every rule, and a DTD that declares one.
    const std::string identified = signature(reference("#p"));
    seeds.push_back(
        "<!DOCTYPE doc [<!ATTLIST i ref ID #IMPLIED>]><doc><i ref=\"p\">pay</i><part Id=\"p\">a</part>" +
        identified + "</doc>");
    seeds.push_back("<doc><part xml:id=\"p\">a</part><b ID=\"p\"/>" + identified + "</doc>");
    // What another verifier reads otherwise: an attribute of another namespace, a certificate that is not
    // base64, and an Id that is no XML name.
    seeds.push_back(documentsAround(signature("<ds:Reference xmlns:f=\"urn:f\" f:URI=\"#d\"" +
                                              reference("#p").substr(std::strlen("<ds:Reference"))))
                        .front());
    seeds.push_back(documentsAround(signature(reference("#p"),
                                              "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>!!!"
                                              "</ds:X509Certificate></ds:X509Data></ds:KeyInfo>"))
                        .front());
    seeds.push_back("<doc><part Id=\"p q\">a</part>" + signature(reference("#p q")) + "</doc>");
    // Declared encodings that the engine does not read as their readers do.
    for (const char* encoding : {"ISO-8859-1", "Shift_JIS", "windows-1252", "x-unknown"}) {
        seeds.push_back(std::string{"<?xml version=\"1.0\" encoding=\""} + encoding +
                        "\"?><doc><part Id=\"p\">caf\xE9 \x93\xFA</part>" + identified + "</doc>");
    }
    return {seeds, "xml.dict"};
}

void exercise(std::string_view input) {
    hashed.clear();
    const std::string text{input};
    parseAll(text);
    run(signByResolver, input);

    const auto output = run(signAtOnce, input);
    if (!output) return;
    // A text is signed as every reader of its declared encoding reads it.
    check(readsAsDeclared(input));
    const std::string xml{fromDeclaration(input)};
    const auto content = contentOf(xml.c_str());
    // What is signed loads as it stands, as a verifier loads it. It can load and yet have no canonical form
    // as a whole, for a namespace name that verifiers read each their own way. It is signed where no
    // Reference sees that name, and its content stays unknown.
    if (!content) return check(loads(xml));
    checkSigned(output, content);
    if (const auto digested = run(digestFirst, input)) checkSigned(run(signAfterwards, *digested), content);
}

}  // namespace vela::fuzz
