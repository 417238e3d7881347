// Signing templates, and verifying. What is reported as signed must verify, and say what the template said.
#include <openssl/sha.h>

#include <algorithm>
#include <array>

#include "fuzz/harness.h"
#include "fuzz/xml.h"
#include "support/heap.h"
#include "xmldsig/documents/parser.h"
#include "xmldsig/model/identifiers.h"
#include "xmldsig/readers/signature.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/xmldsig.h"

namespace vela::fuzz {
namespace {

constexpr char kId[] = "S";
constexpr int kUpToNul = -1;

/// The engine does not look inside a digest or a signature, so one hash serves for all.
int hashSlot(int /*algorithm*/, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    *outLength = SHA_DIGEST_LENGTH;
    *out = SHA1(data, length, static_cast<std::uint8_t*>(std::malloc(SHA_DIGEST_LENGTH)));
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

/// The References of Manifests, which verifying leaves to its caller.
int checkManifests(const DsigPtr& signature, const std::string& text) {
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
            int count = 0;
            DsigHandleArray references = nullptr;
            XmlDsig_GetManifest(manifest, nullptr, &count, &references);
            for (const DsigHandle* reference : std::span(references, count))
                QX_TRY(
                    XmlDsig_CheckReferenceDigest(reference, 1, listOf(sourceOf(text)).data(), &kCallbacks));
        }
    }
    return kOk;
}

int verify(const std::string& text) {
    DsigPtr signature;
    QX_TRY(XmlDsig_ParseSignatureById(text.c_str(), kId, outPtr(signature)));
    QX_TRY(XmlDsig_Verify(signature.get(), 0, nullptr, 0, nullptr, &kCallbacks, nullptr));
    return checkManifests(signature, text);
}

/// A Signature inside another can be signed, but the verifier only finds the outer one.
bool isNested(const std::string& text) {
    DocumentPtr document;
    const auto context = dsigAllocHandle<DsigSignatureContext>();
    context->id = kId;
    check(dsigLoadSignatureXml(text, document) == kOk && dsigLocateSignature(document, *context) == kOk);
    return !isListedSignature(context->site.signature);
}

void checkSigned(const std::optional<std::string>& output, const std::optional<std::string>& content) {
    if (!output) return;
    check(contentOf(*output) == content);
    check(verify(*output) == kOk || isNested(*output));
}

/// Such a text is signed without its DOCTYPE, and is for verifiers that can fetch the rest of that.
bool needsExternalDeclarations(std::string_view text) {
    const QuietLibxml quiet;
    ParsedXml xml;
    parseXml(toUtf8(declaredCodePage(text), text).value(), xml);
    return xml.needsExternalDeclarations;
}

void parseAll(const std::string& text) {
    int count = 0;
    UtilBlock<DsigHandle*> signatures;
    XmlDsig_ParseAllSignatures(text.c_str(), &count, outPtr(signatures));
    for (DsigHandle* signature : std::span(signatures.get(), count)) {
        XmlDsig_Verify(signature, 1, listOf(sourceOf(text, "urn:doc")).data(), 0, nullptr, &kCallbacks,
                       nullptr);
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
    return {seeds, "xml.dict"};
}

void exercise(std::string_view input) {
    const std::string text{input};
    parseAll(text);
    run(signByResolver, input);

    const auto output = run(signAtOnce, input);
    if (!output) return;
    const auto content = contentOf(std::string{fromDeclaration(input)}.c_str());
    if (!content) return check(needsExternalDeclarations(*output));
    checkSigned(output, content);
    if (const auto digested = run(digestFirst, input)) checkSigned(run(signAfterwards, *digested), content);
}

}  // namespace vela::fuzz
