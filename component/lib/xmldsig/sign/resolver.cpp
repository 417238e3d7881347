/*
 * Finds the data that a Reference's URI names, by way of the data sources. classify compares the
 * URI with a source's base URI and chooses the whole document, a fragment of it or a file, and
 * dsigResolveReferenceData fetches or selects accordingly. resolveThroughAny tries the sources in
 * order, and mayResolve predicts the outcome without reading anything. The result is a view into
 * the source's documentText or resolvedData, so it holds only until that source is changed or
 * resolves again.
 */
#include "xmldsig/sign/resolver.h"

#include <libxml/xpathInternals.h>

#include <algorithm>

#include "support/input_file.h"
#include "xmldsig/documents/serializer.h"
#include "xmldsig/sign/http.h"

namespace vela {
namespace {

/// The steps that an expression may take: some seconds' worth.
constexpr unsigned long kLongestEvaluation = 100'000'000;

/// What lies between `opening`, with which the text begins, and the last `closing`.
std::optional<std::string_view> enclosed(std::string_view text, std::string_view opening, char closing) {
    if (!text.starts_with(opening)) return std::nullopt;
    text.remove_prefix(opening.size());
    // If `closing` is missing, rfind gives npos and the whole rest is returned.
    return text.substr(0, text.rfind(closing));
}

std::string_view withoutFragment(std::string_view uri) {
    return uri.substr(0, uri.find('#'));
}

int readWhole(const FilePtr& file, std::string& out) {
    if (!file) return kFileNotFound;
    int size = 0;
    QX_TRY(inputSize(file.get(), size));
    out.resize(size);
    return readExactly(file.get(), {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
}

int readFileAt(const std::string& path, std::string& out) {
    const auto wide = toWideExactly(kCodePageUtf8, path);
    // A path that is not valid UTF-8 counts as a missing file, so resolveFile goes on to its next
    // candidate.
    return wide ? dsigReadFileW(wide->c_str(), out) : kFileNotFound;
}

int resolveFile(DsigDataSource& source, const std::string& uri) {
    for (const char* directory : source.directories) {
        if (!directory) continue;
        const int result = readFileAt(directory + ("/" + uri), source.resolvedData);
        // Only a missing file lets the search go on; one that is there but cannot be read ends it
        // with its error. For "b.xml" and a directory "d" the path is "d/b.xml", and the bare URI
        // is tried last.
        if (result != kFileNotFound) return result;
    }
    return readFileAt(uri, source.resolvedData);
}

/// The first element that the expression selects. It may use the prefixes that the root declares.
int evaluate(const DsigDomDocument& document, const std::string& expression, xmlNode*& out) {
    const Owned<xmlXPathContext, xmlXPathFreeContext> context{
        allocated(xmlXPathNewContext(document.xml.tree.get()))};
    context->opLimit = kLongestEvaluation;
    for (const xmlNs* declared = document.root()->nsDef; declared; declared = declared->next) {
        // A default namespace has no prefix to register. In XPath 1.0 an unprefixed name matches
        // only elements in no namespace.
        if (declared->prefix) xmlXPathRegisterNs(context.get(), declared->prefix, declared->href);
    }
    // Evaluation starts at the root's parent, the document node, so a relative path such as "a/b"
    // begins with the root element "a".
    const Owned<xmlXPathObject, xmlXPathFreeObject> result{
        xmlXPathNodeEval(document.root()->parent, asXml(expression.c_str()), context.get())};
    // An expression that yields a number, string or boolean is an error, whereas an empty node set
    // leaves `out` NULL, which the caller reports as kNotFound.
    if (!result || result->type != XPATH_NODESET) return kXmlError;
    xmlNode* first = xmlXPathNodeSetItem(result->nodesetval, 0);
    out = first && isElement(first) ? first : nullptr;
    return kOk;
}

/// Makes the selected element's XML, in the ANSI code page, the source's resolved data.
int dsigSelectFragment(DsigDataSource& source, const Fragment& fragment) {
    DocumentPtr document;
    // The text is parsed afresh on each call, and `element` belongs to this tree, so it is
    // serialised before `document` goes out of scope.
    if (!source.documentText || dsigLoadSignatureXml(*source.documentText, document) != kOk) return kNotFound;
    xmlNode* element = nullptr;
    if (fragment.form == Fragment::kExpression) {
        QX_TRY(evaluate(*document, std::string{fragment.text}, element));
    } else {
        element = dsigC14nFindById(*document, fragment.text);
    }
    return element ? serializeNode(element, kCodePageAnsi, source.resolvedData) : kNotFound;
}

int fetchDocument(DsigDataSource& source, const OptionalText& uri) {
    // Cleared first, so that a failed fetch does not leave an earlier answer to be taken for this
    // one.
    source.documentText.reset();
    std::string body;
    QX_TRY(dsigHttpGet(withoutFragment(uri.value_or("")), body));
    DocumentPtr document;
    // The parsed tree is thrown away: loading only proves that the body is XML, and the text is
    // what is kept.
    if (dsigLoadSignatureXml(body, document) != kOk) return kNotFound;
    source.documentText = std::move(body);
    return kOk;
}

enum class Target { kNothing, kDocument, kFragment, kFile };

// With base "a.xml", the URI "a.xml" is the document and "a.xml#b" a fragment. With base
// "a.xml#b", "a.xml" alone is nothing, but "a.xml#c" is still a fragment. Under an empty base,
// "#b" is a fragment and "b.xml" a file; no other base leads to kFile.
Target classify(const OptionalText& base, const OptionalText& uri) {
    if (!base || !uri) return !base && !uri ? Target::kDocument : Target::kNothing;
    if (uri->empty()) return base->empty() ? Target::kDocument : Target::kNothing;
    if (base->empty()) return uri->starts_with('#') ? Target::kFragment : Target::kFile;
    if (!uri->starts_with(withoutFragment(*base))) return Target::kNothing;
    if (uri->find('#') != uri->npos) return Target::kFragment;
    return base->find('#') == base->npos ? Target::kDocument : Target::kNothing;
}

}  // namespace

Fragment::Fragment(std::string_view fragment) : text(fragment) {
    // "a" stays as it is, "xpointer(id('a'))" becomes kXPointerId with "a", and "xpointer(//b)"
    // becomes kExpression with "//b".
    const auto pointer = enclosed(fragment, "xpointer(", ')');
    if (!pointer) return;
    auto id = enclosed(*pointer, "id(\"", '"');
    if (!id) id = enclosed(*pointer, "id('", '\'');
    form = id ? kXPointerId : kExpression;
    text = id.value_or(*pointer);
}

int dsigResolveReferenceData(DsigDataSource& source, const OptionalText& uri, std::string_view& out) {
    if (source.kind == kDsigSourceHttp) QX_TRY(fetchDocument(source, uri));
    switch (classify(source.baseUri, uri)) {
        case Target::kNothing: return kNotFound;
        case Target::kDocument:
            if (!source.documentText) return kNotFound;
            out = *source.documentText;
            return kOk;
        case Target::kFragment:
            QX_TRY(dsigSelectFragment(source, Fragment{std::string_view{*uri}.substr(uri->find('#') + 1)}));
            break;
        case Target::kFile: QX_TRY(resolveFile(source, *uri)); break;
    }
    out = source.resolvedData;
    return kOk;
}

bool mayResolve(const DataSources& sources, const OptionalText& uri) {
    return std::any_of(sources.begin(), sources.end(), [&](const auto& source) {
        // Whether an HTTP source has the data shows only after a fetch, so it counts as possible.
        if (source->kind == kDsigSourceHttp) return true;
        const Target target = classify(source->baseUri, uri);
        return target == Target::kFile || (target != Target::kNothing && source->documentText);
    });
}

int resolveThroughAny(const DataSources& sources, const OptionalText& uri, std::string_view& out) {
    for (const auto& source : sources) {
        const int result = dsigResolveReferenceData(*source, uri, out);
        // kFileNotFound ends the search as well: that source took the URI for a file name, and the
        // caller learns that the file is missing. Other failures, such as kXmlError from a
        // request, move on to the next source and are reported as kNotFound if none succeeds.
        if (result == kOk || result == kFileNotFound) return result;
    }
    return kNotFound;
}

int dsigReadFileW(const char16_t* path, std::string& out) {
    // The temporary FilePtr owns the file until readWhole returns, and a failed open arrives there
    // as an empty pointer.
    return readWhole(FilePtr{platform::openForReading(path)}, out);
}

int dsigReadFileA(const char* path, std::string& out) {
    return readWhole(FilePtr{platform::openForReading(path)}, out);
}

}  // namespace vela
