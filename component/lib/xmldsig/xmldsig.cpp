/*
 * Implements the public calls as thin shells that check arguments and hand the work to the
 * signing, parsing and verifying code. A signing call packs its arguments into ContextArguments;
 * dsigNewSignatureContext moves them into a fresh context and runs one operation on it, and
 * onTemplate adds the document that the caller has loaded. Calls that give no context back take
 * the same road and drop it on return. The parsing calls that take a text load it anew, while
 * XmlDsig_Verify and the getters work on a context from an earlier call.
 */
#include "xmldsig/xmldsig.h"

#include "support/heap.h"
#include "xmldsig/readers/signature.h"
#include "xmldsig/sign/by_resolver.h"
#include "xmldsig/sign/sign.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/verify/verify.h"

namespace vela {
namespace {

using Context = DsigSignatureContext;

/// The guard of a public function that reaches libxml2.
template <class Body>
int quietly(Body body) {
    // Declared outside the guarded body, so it is still in force while the body's own documents
    // are destroyed, after a failure too.
    const QuietLibxml quiet;
    return guarded(body);
}

// A count and an array, as the public functions receive them; the defaults make an empty list, so
// a call can leave out what it does not take.
struct CallerList {
    int count = 0;
    DsigHandleArray handles = nullptr;
};

/// What a caller brings to a signing operation.
struct ContextArguments {
    const char* id = nullptr;
    CallerList references{};
    DsigHandle* keyInfo = nullptr;
    CallerList objects{};
    CallerList sources{};
    const DsigCryptoCallbacks* callbacks = nullptr;
};

/// Makes a context, runs the operation on it, and hands it out if that succeeds.
template <class Operation>
int dsigNewSignatureContext(const ContextArguments& given, DsigHandle** out, Operation operation) {
    // Outlives construct, and with it a context that is thrown away because the operation failed.
    const QuietLibxml quiet;
    return construct<Context>(out, [&](Context& context) {
        context.id = optionalText(given.id);
        context.callbacks = given.callbacks;
        // The lists are filled before the operation runs, so a handle that is refused here is
        // reported before anything is written to a document.
        QX_TRY(context.references.add(given.references.count, given.references.handles));
        // A missing KeyInfo is no error: the context then simply holds none.
        if (given.keyInfo) QX_TRY(share(given.keyInfo, context.keyInfo));
        QX_TRY(context.objects.add(given.objects.count, given.objects.handles));
        QX_TRY(context.sources.add(given.sources.count, given.sources.handles));
        return operation(context);
    });
}

/// The same, for an operation that also takes the caller's document.
template <class Operation>
int onTemplate(DsigHandle* document, const ContextArguments& given, DsigHandle** out, Operation operation) {
    // The document handle is tested inside the operation, hence after the lists: if a Reference
    // handle and the document are both wrong, the Reference decides the result. The operation is
    // given the very document that the handle holds, which is why a failed signing spoils it.
    return dsigNewSignatureContext(given, out, [&](Context& context) {
        const auto* loaded = handleAs<DsigDocument>(document);
        return loaded ? operation(context, loaded->dom) : kWrongHandleType;
    });
}

// A null text gets the same code as one whose code page cannot be told, so callers can pass their
// argument on untested.
int dsigLoadDocument(const char* text, DocumentPtr& out) {
    return text ? dsigLoadSignatureXml(text, out) : kUnknownCodePage;
}

// Hands out all contexts or none. `count` must be 0 on entry, since it serves as the index while
// the array is filled.
int parseAll(const DocumentPtr& document, int& count, DsigHandle**& out) {
    std::vector<Counted<Context>> contexts;
    for (xmlNode* signature : document->signatures) {
        // The vector owns the contexts until the end: if the third Signature does not parse, the
        // two before it are released on return.
        contexts.push_back(dsigAllocHandle<Context>());
        // Every context is given the same document, not a copy, and that is what ties them to one
        // thread.
        QX_TRY(dsigParseSignature({document, signature}, ReadMode::kParse, *contexts.back()));
    }
    if (contexts.empty()) return kNotFound;
    // The array is made after the last Signature has parsed, so no failure has to free it.
    out = static_cast<DsigHandle**>(allocated(utilAlloc(contexts.size() * sizeof(void*))));
    // From here nothing can fail, so ownership may pass over one by one. With three Signatures,
    // slots 0 to 2 are filled and `count` ends at 3.
    for (auto& context : contexts) out[count++] = context.release();
    return kOk;
}

}  // namespace

int XmlDsig_NewDocument(int length, const char* text, int flags, DsigHandle** out) {
    const QuietLibxml quiet;
    return construct<DsigDocument>(out, [&](DsigDocument& document) {
        if (length > 0 && text) {
            // A caller may have counted the terminator.
            const int counted = text[length - 1] == '\0' ? length - 1 : length;
            // With `<a/>` and a length of 5, the last byte is the NUL and 4 bytes are loaded; with
            // a length of 4 the last byte is `>` and all 4 are.
            QX_TRY(dsigLoadSignatureXml(textOf(text, counted), document.dom));
        } else {
            // Only -1 lets the text through here. A length of 0 or -2, or a positive one with a
            // null text, passes nullptr and ends as kUnknownCodePage.
            QX_TRY(dsigLoadDocument(length == -1 ? text : nullptr, document.dom));
        }
        // Set after loading, because the loader is what gives the handle its document.
        document.dom->keepsDigestValues = (flags & kDsigKeepDigestValues) != 0;
        return kOk;
    });
}

int XmlDsig_SignTemplate(const char* id, DsigHandle* document, int referenceCount, DsigHandleArray references,
                         DsigHandle* keyInfo, int objectCount, DsigHandleArray objects, int sourceCount,
                         DsigHandleArray sources, const DsigCryptoCallbacks* callbacks, DsigHandle** out) {
    const ContextArguments given{
        id, {referenceCount, references}, keyInfo, {objectCount, objects}, {sourceCount, sources}, callbacks};
    return onTemplate(document, given, out, dsigSignTemplate);
}

int XmlDsig_CalcTemplateDigest(const char* id, DsigHandle* document, int referenceCount,
                               DsigHandleArray references, int objectCount, DsigHandleArray objects,
                               int sourceCount, DsigHandleArray sources, const DsigCryptoCallbacks* callbacks,
                               DsigHandle** out) {
    // The first phase takes no KeyInfo, so its place is null; the caller brings one to the second
    // phase.
    const ContextArguments given{
        id, {referenceCount, references}, nullptr, {objectCount, objects}, {sourceCount, sources}, callbacks};
    return onTemplate(document, given, out, dsigCalcTemplateDigest);
}

int XmlDsig_SignTemplateDigest(const char* id, DsigHandle* document, DsigHandle* keyInfo,
                               const DsigCryptoCallbacks* callbacks, DsigHandle** out) {
    // References and Objects are left at their empty defaults: this phase adds none, and works
    // with those that the first has written.
    return onTemplate(document, {.id = id, .keyInfo = keyInfo, .callbacks = callbacks}, out,
                      dsigSignDigestedTemplate);
}

int XmlDsig_GetCanonicalSignedInfo(const char* id, DsigHandle* document, const DsigCryptoCallbacks* callbacks,
                                   char** out, int* outLength) {
    clearOutputs(out, outLength);
    if (!out) return kBadArgument;
    // Owns the context that onTemplate hands out and releases it when this function returns; the
    // caller gets the text alone.
    DsigPtr released;
    const ContextArguments given{.id = id, .callbacks = callbacks};
    return onTemplate(document, given, outPtr(released), [&](Context& context, const DocumentPtr& dom) {
        std::string text;
        QX_TRY(dsigGetCanonicalSignedInfo(context, dom, text));
        lend(lengthOf(text), outLength);
        *out = allocated(utilBlockOf(text));
        return kOk;
    });
}

int XmlDsig_SetSignatureValue(const char* id, DsigHandle* document, DsigHandle* keyInfo,
                              const DsigCryptoCallbacks* callbacks, const char* signatureValue,
                              DsigHandle** out) {
    const ContextArguments given{.id = id, .keyInfo = keyInfo, .callbacks = callbacks};
    return onTemplate(document, given, out, [&](Context& context, const auto& dom) {
        // Tested inside the operation, so a wrong document handle is reported before a missing
        // value.
        return signatureValue ? dsigSetSignatureValue(context, dom, signatureValue) : kBadArgument;
    });
}

int XmlDsig_CreateSignature(const char* id, int canonicalization, int signatureMethod, int referenceCount,
                            DsigHandleArray references, DsigHandle* keyInfo, int objectCount,
                            DsigHandleArray objects, int sourceCount, DsigHandleArray sources,
                            const DsigCryptoCallbacks* callbacks, DsigHandle** out) {
    const ContextArguments given{
        id, {referenceCount, references}, keyInfo, {objectCount, objects}, {sourceCount, sources}, callbacks};
    // There is no document handle here, so onTemplate is not used; dsigCreateAndSign gets all it
    // needs from the context.
    return dsigNewSignatureContext(given, out, [&](Context& context) {
        // The two algorithm codes travel in the context, since there is no template whose
        // SignedInfo could name them.
        context.canonicalization = canonicalization;
        context.signatureMethod = signatureMethod;
        return dsigCreateAndSign(context);
    });
}

int XmlDsig_SignTemplateByResolver(const char* id, DsigHandle* document, int referenceCount,
                                   DsigHandleArray references, DsigHandle* keyInfo, int objectCount,
                                   DsigHandleArray objects, int sourceCount, DsigHandleArray sources,
                                   const DsigCryptoCallbacks* callbacks, DsigHandle** out) {
    const ContextArguments given{
        id, {referenceCount, references}, keyInfo, {objectCount, objects}, {sourceCount, sources}, callbacks};
    return onTemplate(document, given, out, dsigSignTemplateByResolver);
}

int XmlDsig_CheckTemplate(const char* id, DsigHandle* document, int sourceCount, DsigHandleArray sources) {
    DsigPtr released;
    // No callbacks are given, so a check that came to need one would have to take them as a new
    // argument.
    return onTemplate(document, {.id = id, .sources = {sourceCount, sources}}, outPtr(released),
                      dsigCheckTemplate);
}

int XmlDsig_CheckTemplateDigest(const char* id, DsigHandle* document, const DsigCryptoCallbacks* callbacks) {
    DsigPtr released;
    return onTemplate(document, {.id = id, .callbacks = callbacks}, outPtr(released),
                      dsigCheckDigestedTemplate);
}

int XmlDsig_GetSignedXml(DsigHandle* context, const char** out) {
    return guarded([&] {
        clearOutputs(out);
        auto* held = handleAs<Context>(context);
        if (!held) return kWrongHandleType;
        if (!out) return kBadArgument;
        // The text is made once and kept in the context; later calls lend the same one. It is the
        // context's, so the caller must not free it or use it after the release.
        if (!held->outputXml) QX_TRY(writeOutput(*held));
        lend(held->outputXml, out);
        return kOk;
    });
}

int XmlDsig_CountSignatures(const char* text, int* count) {
    return quietly([&] {
        if (!count) return kBadArgument;
        *count = 0;
        // The count is already 0 at this point, so a text that does not load leaves 0 and not an
        // old value.
        DocumentPtr document;
        QX_TRY(dsigLoadDocument(text, document));
        *count = lengthOf(document->signatures);
        return kOk;
    });
}

int XmlDsig_ParseSignatureAt(const char* text, int position, DsigHandle** out) {
    return dsigNewSignatureContext({}, out, [&](Context& context) {
        // Tested before the text is loaded, so a position of 0 is refused without any parsing.
        if (position < 1) return kBadArgument;
        DocumentPtr document;
        QX_TRY(dsigLoadDocument(text, document));
        // With two Signatures, position 2 reads index 1 and position 3 is refused. Without any
        // Signature, position 1 is refused too, as kBadArgument and not kNotFound.
        if (position > lengthOf(document->signatures)) return kBadArgument;
        return dsigParseSignature({document, document->signatures[position - 1]}, ReadMode::kParse, context);
    });
}

int XmlDsig_ParseAllSignatures(const char* text, int* count, DsigHandle*** out) {
    return quietly([&] {
        // Runs ahead of the null test, so that one output is cleared even when the other is
        // missing. It also gives parseAll the count of 0 that it relies on.
        clearOutputs(count, out);
        if (!count || !out) return kBadArgument;
        DocumentPtr document;
        QX_TRY(dsigLoadDocument(text, document));
        return parseAll(document, *count, *out);
    });
}

int XmlDsig_ParseSignatureById(const char* text, const char* id, DsigHandle** out) {
    return dsigNewSignatureContext({}, out, [&](Context& context) {
        if (!id) return kBadArgument;
        DocumentPtr document;
        QX_TRY(dsigLoadDocument(text, document));
        return dsigFindSignatureById(document, id, context);
    });
}

int XmlDsig_GetSignatureFields(DsigHandle* context, int flags, const char** id, int* canonicalization,
                               int* signatureMethod, const char** signatureValue, int* referenceCount,
                               DsigHandleArray* references, DsigHandle** keyInfo, int* objectCount,
                               DsigHandleArray* objects) {
    // Cleared before the handle is tested, so a wrong handle leaves no old pointers in the
    // caller's variables.
    clearOutputs(id, canonicalization, signatureMethod, signatureValue, referenceCount, references, keyInfo,
                 objectCount, objects);
    auto* held = handleAs<Context>(context);
    if (!held) return kWrongHandleType;
    // The one lasting effect of this getter: the flag stays on the context, and a later call
    // without it does not take it back.
    if (flags & kDsigSkipReferences) held->skipsReferences = true;
    lend(held->id, id);
    lend(held->canonicalization, canonicalization);
    lend(held->signatureMethod, signatureMethod);
    lend(held->signatureValue, signatureValue);
    lend(held->references, referenceCount, references);
    // Lends a plain pointer that is the context's own, and null when the Signature has no KeyInfo.
    lend<DsigHandle*>(held->keyInfo.get(), keyInfo);
    lend(held->objects, objectCount, objects);
    return kOk;
}

int XmlDsig_GetDocumentXml(const char* text, char** out) {
    return quietly([&] {
        if (!out) return kBadArgument;
        *out = nullptr;
        DocumentPtr document;
        QX_TRY(dsigLoadDocument(text, document));
        std::string xml;
        QX_TRY(dsigGetDocumentXml(*document, xml));
        return joinIntoRuntimeText(xml, {}, out);
    });
}

int XmlDsig_Verify(DsigHandle* context, int sourceCount, DsigHandleArray sources, int directoryCount,
                   const char* const* directories, const DsigCryptoCallbacks* callbacks,
                   DsigVerifyReport* report) {
    // Stands in when the caller wants no report, so the code below can write to one without
    // asking.
    DsigVerifyReport unwanted{};
    if (!report) report = &unwanted;
    // Set ahead of every test, so the caller can free `results` whatever the outcome.
    report->results = nullptr;
    const int result = quietly([&] {
        auto* held = handleAs<Context>(context);
        if (!held) return kWrongHandleType;
        DsigHandle* files = nullptr;
        // The directories are wrapped in a local data source with an empty name, so verification
        // deals with data sources alone.
        QX_TRY(XmlDsig_NewDataSource(kDsigSourceLocal, "", nullptr, directoryCount, directories, &files));
        // Gives up this function's own hold on the handle at the end of the body; the hold of the
        // list is separate.
        const DsigPtr released{files};
        DataSources all;
        // The source for the directories goes in first, ahead of the caller's own.
        QX_TRY(all.add(1, &files));
        QX_TRY(all.add(sourceCount, sources));
        // The list is built on the side and then moved in whole. A bad source handle therefore
        // leaves the context as it was, and verifying twice replaces the sources instead of piling
        // them up.
        held->sources = std::move(all);
        held->callbacks = callbacks;
        return dsigVerify(*held, *report);
    });
    // Frees the results that nobody asked for. When the caller has a report this pointer is still
    // null, and freeing that does nothing.
    std::free(unwanted.results);
    return result;
}

int XmlDsig_CheckReferenceDigest(const DsigHandle* reference, int sourceCount, DsigHandleArray sources,
                                 const DsigCryptoCallbacks* callbacks) {
    const ContextArguments given{.sources = {sourceCount, sources}, .callbacks = callbacks};
    DsigPtr released;
    // The context is a temporary carrier for the sources and callbacks. The Reference is not added
    // to it but passed beside it, so its own context, if it has one, is not touched here.
    return dsigNewSignatureContext(given, outPtr(released), [&](Context& context) {
        const auto* held = handleAs<const DsigReference>(reference);
        return held ? checkAgainstSources(*held, context) : kWrongHandleType;
    });
}

}  // namespace vela
