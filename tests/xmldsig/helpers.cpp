/*
 * Builds signature templates as strings, runs them through the engine and has xmlsec1 check or
 * sign the same kind of document. The signing operations share one path, aroundDoctype, which
 * clears this thread's record, strips the DOCTYPE, runs the step it is handed and puts the DOCTYPE
 * back. The engine reaches OpenSSL through a callback table whose digest and sign slots note their
 * input in calls(), so a test must read that record before it starts the next operation. The
 * xmlsec1 functions work in the caller's folder, where input, output and referenced files lie
 * together.
 */
#include "xmldsig/helpers.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "rig/host.h"
#include "support/base64.h"
#include "support/heap.h"
#include "xmldsig/text/xml_text.h"

namespace vela::xmltest {
namespace {

using KeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using HashPtr = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

// The BIO reads straight from `pem` without copying it, so `pem` has to outlive `stream`. The key
// that comes out depends on neither.
KeyPtr readKey(const std::string& name) {
    const std::string pem = rig::readFile(rig::fixture("pki/" + name + ".key"));
    const Owned<BIO, BIO_free> stream{BIO_new_mem_buf(pem.data(), lengthOf(pem))};
    return KeyPtr{PEM_read_bio_PrivateKey(stream.get(), nullptr, nullptr, nullptr)};
}

// The key is parsed on the first call and kept until the program ends; callers borrow the pointer
// and must not free it.
EVP_PKEY* signerKey() {
    static const KeyPtr key = readKey("rsa");
    return key.get();
}

EVP_PKEY* otherKey() {
    static const KeyPtr key = readKey("rsa-enc");
    return key.get();
}

// One table serves digest and signature algorithms alike: 13 and 43 both give SHA256. A number
// that is not listed makes at() throw.
const EVP_MD* hashOf(int algorithm) {
    static const std::map<int, const char*> kNames{
        {11, "SHA1"}, {12, "SHA224"}, {13, "SHA256"}, {14, "SHA384"}, {15, "SHA512"},
        {42, "SHA1"}, {43, "SHA256"}, {44, "SHA384"}, {45, "SHA512"}, {46, "MD5"}};
    return EVP_get_digestbyname(kNames.at(algorithm));
}

// The caller owns *out and releases it with the table's `free` slot. That slot is std::free, so
// the buffer has to come from malloc.
int digestSlot(int algorithm, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    calls().digested.emplace_back(textOf(data, length));
    *out = static_cast<std::uint8_t*>(std::malloc(EVP_MAX_MD_SIZE));
    *outLength = EVP_MD_get_size(hashOf(algorithm));
    // The null stands for the length that EVP_Digest could report; *outLength already holds it.
    return EVP_Digest(data, length, *out, nullptr, hashOf(algorithm), nullptr) ? kOk : kCallFailed;
}

int signSlot(int algorithm, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    calls().signedData.emplace_back(textOf(data, length));
    *outLength = EVP_PKEY_get_size(signerKey());
    // `size` goes in as the capacity of the buffer. *outLength can be set before signing because
    // an RSA signature is as long as the key's modulus.
    std::size_t size = *outLength;
    *out = static_cast<std::uint8_t*>(std::malloc(size));
    const HashPtr hash{EVP_MD_CTX_new()};
    EVP_DigestSignInit(hash.get(), nullptr, hashOf(algorithm), nullptr, signerKey());
    return EVP_DigestSign(hash.get(), *out, &size, data, length) == 1 ? kOk : kSigningFailed;
}

// The slot's parameters have no room for a key, so the key is chosen at compile time, and each
// instantiation is a plain function that fits the callback table.
template <EVP_PKEY* (*Key)()>
int verifySlot(int algorithm, int length, const std::uint8_t* data, int size, const std::uint8_t* value) {
    const HashPtr hash{EVP_MD_CTX_new()};
    EVP_DigestVerifyInit(hash.get(), nullptr, hashOf(algorithm), nullptr, Key());
    // EVP_DigestVerify gives 1 only for a match, so a wrong signature and an internal error both
    // end as kSignatureInvalid.
    return EVP_DigestVerify(hash.get(), value, size, data, length) == 1 ? kOk : kSignatureInvalid;
}

using Operation = std::function<int(DsigHandle* document, DsigHandleArray sources, DsigHandle** context)>;

// Gives the first failing code with an empty xml, or kOk with the finished document. The operation
// is handed the stripped document and must set the context exactly when it succeeds.
Outcome aroundDoctype(const std::string& text, const SignOptions& options, const Operation& operation) {
    // Without this reset, the digests of an earlier operation on this thread would stand before
    // the new ones.
    calls() = {};
    std::string xml;
    // The steps sit in a lambda so that QX_TRY leaves only the lambda, and its code still reaches
    // the Outcome below.
    const int code = [&] {
        RuntimeText stripped;
        QX_TRY(XmlText_StripDoctype(text.data(), lengthOf(text), outPtr(stripped)));
        DsigPtr document;
        QX_TRY(XmlDsig_NewDocument(-1, stripped.get(), options.flags, outPtr(document)));
        const char* directory = options.directory.c_str();
        const DsigPtr source =
            make(XmlDsig_NewDataSource, kDsigSourceLocal, "", stripped.get(), 1, &directory);
        // The check runs on the very document that the operation gets next, and its result does
        // not stop the operation.
        if (options.checked)
            *options.checked = XmlDsig_CheckTemplate(options.id.c_str(), document.get(), 1, One{source});
        DsigPtr context;
        const int result = operation(document.get(), One{source}, outPtr(context));
        EXPECT_EQ(context != nullptr, result == kOk);
        QX_TRY(result);
        RuntimeText restored;
        // The original text is passed again because it is the one that still holds the DOCTYPE;
        // the signed output was made from the stripped text.
        QX_TRY(
            XmlText_RestoreDoctype(text.data(), lengthOf(text), outputOf(context).c_str(), outPtr(restored)));
        xml = restored.get();
        return kOk;
    }();
    return {code, xml};
}

// Null tells the engine to write no KeyInfo. Callers pass the result's get() inside the engine
// call, so the handle lives until that call returns.
DsigPtr keyInfoOf(const SignOptions& options) {
    return options.writesKeyInfo ? signerKeyInfo(options.keyInfoId) : nullptr;
}

// The command changes into the folder first, so a relative URI such as "data.bin" and an output
// name such as "out.xml" both resolve there. xmlsec1 takes an attribute for an ID only when told,
// hence one option for each pair of attribute and element.
rig::CommandResult xmlsec(const std::string& arguments, const std::string& text, const rig::TempDir& folder) {
    rig::writeFile(folder / "in.xml", text);
    return rig::run("cd '" + folder.path() + "' && xmlsec1 " + arguments +
                    " --id-attr:Id doc --id-attr:Id part --id-attr:id part"
                    " --id-attr:Id Signature --id-attr:Id SignatureValue in.xml");
}

}  // namespace

// The two tables differ in the verify slot alone: a document signed through either carries a
// signature by signerKey().
const DsigCryptoCallbacks kCrypto{std::free, digestSlot, signSlot, verifySlot<signerKey>};
const DsigCryptoCallbacks kOtherKey{std::free, digestSlot, signSlot, verifySlot<otherKey>};

// The lock guards only the lookup. The reference stays usable after it is released, since a
// std::map never moves its entries and each thread uses just its own.
CryptoCalls& calls() {
    static std::mutex lock;
    static std::map<std::thread::id, CryptoCalls> byThread;
    const std::lock_guard held{lock};
    return byThread[std::this_thread::get_id()];
}

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again: "aa" with "a" to "aa" gives "aaaa". `from` must not be empty, or the loop would not end.
// When it is absent the test fails, but the text still comes back unchanged.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    EXPECT_THAT(text, HasSubstr(std::string{from}));
    for (auto at = text.find(from); at != text.npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// `opening` must occur, or substr throws. Without a `closing` the rest of the text is returned.
// The search for `closing` starts behind `opening`, so ("<a>x</a>", "<a>", "<") gives "x".
std::string between(const std::string& text, std::string_view opening, std::string_view closing) {
    const std::string rest = text.substr(text.find(opening)).substr(opening.size());
    return rest.substr(0, rest.find(closing));
}

// Each Reference begins on a new line, which lets a test cut one out by reading up to the next
// line break. With no transforms the Transforms element is left out altogether.
std::string reference(const std::string& uri, const std::vector<std::string>& transforms,
                      const std::string& digest) {
    std::string list;
    for (const std::string& each : transforms) list += "<ds:Transform Algorithm=\"" + each + "\"/>";
    if (!list.empty()) list = "<ds:Transforms>" + list + "</ds:Transforms>";
    return "\n<ds:Reference URI=\"" + uri + "\">" + list + "<ds:DigestMethod Algorithm=\"" + digest +
           "\"/><ds:DigestValue/></ds:Reference>";
}

// The signature method is fixed to rsa-sha256; tests that want another replace it in the finished
// text, and outsideSignerPhase relies on it.
std::string signature(const std::string& references, const std::string& tail, const std::string& id) {
    return "<ds:Signature xmlns:ds=\"" + kDsig + "\" Id=\"" + id + "\">\n<ds:SignedInfo>" +
           "<ds:CanonicalizationMethod Algorithm=\"" + kC14n + "\"/><ds:SignatureMethod Algorithm=\"" +
           kMore + "rsa-sha256\"/>" + references + "</ds:SignedInfo>\n<ds:SignatureValue/>" + tail +
           "</ds:Signature>";
}

// Turns "<ds:Signature xmlns:ds=" into "<Signature xmlns=". It works on the whole string, so a
// "ds:" in the surrounding body would go too.
std::string unprefixed(const std::string& signature) {
    return replaced(replaced(signature, "xmlns:ds", "xmlns"), "ds:", "");
}

// The empty URI covers the whole document, the signature included, so the enveloped transform must
// take the signature out before digesting.
std::string enveloping(const std::string& body) {
    return "<doc>" + body + signature(reference("", {kEnveloped})) + "</doc>";
}

std::string declaration(const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
}

std::string inEncoding(const std::string& text, const std::string& encoding) {
    const rig::TempDir folder;
    rig::writeFile(folder / "in", text);
    const auto result = rig::run("iconv -f UTF-8 -t " + encoding + " '" + folder / "in" + "'");
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

DsigPtr load(const std::string& text, int flags) {
    return make(XmlDsig_NewDocument, -1, text.c_str(), flags);
}

DsigPtr sourceOf(const std::string& text) {
    return make(XmlDsig_NewDataSource, kDsigSourceLocal, "", text.c_str(), 0, nullptr);
}

// Built from the inside out: certificate item, X509Data, KeyInfo. The certificate has to match
// signerKey(), or a verifier that takes its key from the KeyInfo would reject the signature.
DsigPtr signerKeyInfo(const char* id) {
    const std::string der = rig::readFile(rig::fixture("pki/rsa.der"));
    const std::string base64 = base64Encode(bytesOf(der), Base64Layout::kLines);
    const DsigPtr item = make(XmlDsig_NewX509Item, kDsigX509Certificate, base64.c_str());
    const DsigPtr data = make(XmlDsig_NewX509Data, 0, nullptr, 1, One{item});
    return make(XmlDsig_NewKeyInfo, id, 0, nullptr, 0, nullptr, 0, nullptr, 1, One{data}, nullptr, nullptr,
                nullptr);
}

std::string outputOf(const DsigPtr& context) {
    const char* text = nullptr;
    EXPECT_EQ(XmlDsig_GetSignedXml(context.get(), &text), kOk);
    return std::string{textOf(text)};
}

Outcome sign(const std::string& text, const SignOptions& options) {
    return aroundDoctype(text, options, [&](DsigHandle* document, DsigHandleArray sources, DsigHandle** out) {
        return XmlDsig_SignTemplate(options.id.c_str(), document, 0, nullptr, keyInfoOf(options).get(), 0,
                                    nullptr, 1, sources, options.callbacks, out);
    });
}

// The sign and verify slots are null, so this phase has to manage with digests alone. The
// callbacks and KeyInfo settings in `options` have no effect here.
Outcome digestPhase(const std::string& text, const SignOptions& options) {
    const DsigCryptoCallbacks digestOnly{std::free, digestSlot, nullptr, nullptr};
    return aroundDoctype(text, options, [&](DsigHandle* document, DsigHandleArray sources, DsigHandle** out) {
        return XmlDsig_CalcTemplateDigest(options.id.c_str(), document, 0, nullptr, 0, nullptr, 1, sources,
                                          &digestOnly, out);
    });
}

// Expects a text whose digests are already filled in, as digestPhase returns it; the data sources
// are not passed on.
Outcome signPhase(const std::string& text, const SignOptions& options) {
    return aroundDoctype(text, options, [&](DsigHandle* document, DsigHandleArray, DsigHandle** out) {
        return XmlDsig_SignTemplateDigest(options.id.c_str(), document, keyInfoOf(options).get(),
                                          options.callbacks, out);
    });
}

// The engine hands out the canonical SignedInfo, the signature is made outside it, and the value
// goes back as base64.
Outcome outsideSignerPhase(const std::string& text, const SignOptions& options) {
    return aroundDoctype(text, options, [&](DsigHandle* document, DsigHandleArray, DsigHandle** out) {
        UtilBlock<char> signedInfo;
        int length = 0;
        QX_TRY(XmlDsig_GetCanonicalSignedInfo(options.id.c_str(), document, options.callbacks,
                                              outPtr(signedInfo), &length));
        int size = 0;
        std::uint8_t* value = nullptr;
        QX_TRY(options.callbacks->sign(kDsigRsaSha256, length,
                                       reinterpret_cast<std::uint8_t*>(signedInfo.get()), &size, &value));
        const std::string base64 = base64Encode(bytesOf(value, size), Base64Layout::kFlat);
        // Only after the encoding above, which reads from this buffer.
        options.callbacks->free(value);
        return XmlDsig_SetSignatureValue(options.id.c_str(), document, keyInfoOf(options).get(),
                                         options.callbacks, base64.c_str(), out);
    });
}

// Hands over the text with its DOCTYPE in place and does not reset calls(), so anything the slots
// record adds to the previous operation's entries.
int verify(const std::string& text, const SignOptions& options) {
    DsigPtr context;
    QX_TRY(XmlDsig_ParseSignatureById(text.c_str(), options.id.c_str(), outPtr(context)));
    const char* directory = options.directory.c_str();
    return XmlDsig_Verify(context.get(), 0, nullptr, 1, &directory, options.callbacks, nullptr);
}

// The XPath picks the Signature by its Id, since a document may hold several.
testing::AssertionResult xmlsecAccepts(const std::string& text, const rig::TempDir& folder,
                                       const std::string& id) {
    const auto result = xmlsec("--verify --trusted-pem '" + rig::fixture("pki/ca.pem") +
                                   "' --node-xpath \"//*[local-name()='Signature'][@Id='" + id + "']\"",
                               text, folder);
    // A Manifest's References do not count towards its exit status.
    const std::string manifests =
        result.status ? "" : between(result.output, "Manifests References (ok/all): ", "\n");
    // Compares the two sides of the slash: "2/2" is accepted, "1/2" is not. After a failed run the
    // string is empty and both halves are equal, so the exit status has to be tested as well.
    const auto slash = manifests.find('/');
    const bool accepted = result.status == 0 && manifests.substr(0, slash) == manifests.substr(slash + 1);
    return testing::AssertionResult{accepted} << result.output << text;
}

std::optional<std::string> xmlsecSignedIfItCan(const std::string& text, const rig::TempDir& folder) {
    const auto result =
        xmlsec("--sign --output out.xml --privkey-pem '" + rig::fixture("pki/rsa.key") + "'", text, folder);
    // Tested before reading, because the folder may hold no out.xml, or one from an earlier run.
    if (result.status != 0) return std::nullopt;
    return rig::readFile(folder / "out.xml");
}

// A refusal fails the test without throwing, and the caller goes on with an empty string.
std::string xmlsecSigned(const std::string& text, const rig::TempDir& folder) {
    auto signedText = xmlsecSignedIfItCan(text, folder);
    EXPECT_TRUE(signedText) << "xmlsec1 cannot sign it";
    return signedText.value_or("");
}

}  // namespace vela::xmltest
