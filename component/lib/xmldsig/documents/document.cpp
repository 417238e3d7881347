#include "xmldsig/documents/document.h"

#include <algorithm>

#include "xmldsig/model/grammar.h"
#include "xmldsig/model/identifiers.h"
#include "xmldsig/text/encoding.h"
#include "xmldsig/text/markup.h"
#include "xmldsig/text/xml_text.h"

namespace vela {
namespace {

/// One that some readers take as naming its element too, and so may make a fragment name two.
constexpr std::string_view kAlsoAnId = "ID";

void dsigAddSignatureDocument(xmlNode* signature, DsigDomDocument& document) {
    document.signatures.push_back(signature);
    document.listedSignatures.insert(signature);
}

}  // namespace

bool isSignatureElement(const xmlNode* node) {
    return isElement(node) && textOf(node->name) == "Signature" && namespaceOf(node) == kDsigNamespace;
}

ElementsById indexById(xmlNode* root, std::span<xmlNode* const> emptied) {
    struct Named {
        xmlNode* element;
        bool byName;  ///< Not only through "ID" or the DTD.
    };
    std::unordered_map<std::string_view, Named> named;
    for (xmlNode* node = root; node; node = std::ranges::find(emptied, node) == emptied.end()
                                                ? nextNode(node, root)
                                                : nextNodeOutside(node, root)) {
        if (!isElement(node)) continue;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            const std::string_view name = textOf(attribute->name);
            const bool byName = std::ranges::find(kIdNames, name) != std::end(kIdNames);
            // The parser marks xml:id, and what the DTD declares of type ID, but not a second attribute of a
            // value that it has met already, which the declaration still tells.
            if (!byName && name != kAlsoAnId && attribute->atype != XML_ATTRIBUTE_ID &&
                !xmlIsID(node->doc, node, const_cast<xmlAttr*>(attribute)))
                continue;
            const auto [entry, added] = named.try_emplace(valueOf(attribute), Named{node, byName});
            if (added) continue;
            if (entry->second.element != node) entry->second.element = nullptr;
            entry->second.byName |= byName;
        }
    }
    ElementsById index;
    index.reserve(named.size());
    for (const auto& [id, entry] : named) index.emplace(id, entry.byName ? entry.element : nullptr);
    return index;
}

DocumentPtr dsigNewDomDocument() {
    auto document = std::make_shared<DsigDomDocument>();
    document->xml.tree.reset(allocated(xmlNewDoc(nullptr)));
    return document;
}

int dsigLoadSignatureXml(std::string_view text, DocumentPtr& out, int invalidBytes) {
    text = withoutByteOrderMark(text);
    const int codePage = declaredCodePage(text);
    if (codePage == kNoCodePage) return kUnknownCodePage;
    if (!readsAsDeclared(text)) return kXmlError;
    OptionalText converted;
    if (codePage != kCodePageUtf8) {
        converted = toUtf8(codePage, text);
        if (!converted) return invalidBytes;
        text = *converted;
    }
    const Prolog prolog = prologOf(text);
    // Only if the parser sees the same prolog can it be written back as it is. It would guess at an encoding
    // for a text that begins with anything else.
    if (firstPiece(text.substr(prolog.text.size())).kind != Markup::kTag) return kXmlError;

    auto document = std::make_shared<DsigDomDocument>();
    const int parsed = parseXml(text, document->xml);
    // The parser reads UTF-8 itself, and tells no invalid bytes from other faults.
    if (parsed == kXmlError && codePage == kCodePageUtf8 && !toWideExactly(kCodePageUtf8, text))
        return invalidBytes;
    QX_TRY(parsed);
    document->codePage = codePage;
    document->prolog = prolog.text;
    document->size = text.size();
    dsigFindSignatureElements(*document);
    out = std::move(document);
    return kOk;
}

void dsigFindSignatureElements(DsigDomDocument& document) {
    document.signatures.clear();
    document.listedSignatures.clear();
    document.signatureCheck.reset();
    xmlNode* root = document.root();
    for (xmlNode* node = root; node;) {
        if (isSignatureElement(node)) {
            dsigAddSignatureDocument(node, document);
            node = nextNodeOutside(node, root);
        } else {
            node = nextNode(node, root);
        }
    }
}

int dsigCheckSignatureElements(const DsigDomDocument& document, const xmlNode* unfinished) {
    if (!document.signatureCheck) {
        DsigDomDocument::SignatureCheck check{.allFollowGrammar = true, .unfinished = {}};
        for (const xmlNode* signature : document.signatures) {
            if (followsGrammar(signature)) continue;
            if (followsGrammar(signature, GrammarStage::kTemplate))
                check.unfinished.push_back(signature);
            else
                check.allFollowGrammar = false;
        }
        document.signatureCheck = std::move(check);
    }
    const auto& [allFollowGrammar, found] = *document.signatureCheck;
    const bool othersAreFinished =
        std::ranges::all_of(found, [&](const xmlNode* each) { return each == unfinished; });
    return allFollowGrammar && othersAreFinished ? kOk : kXmlError;
}

xmlNode* dsigC14nFindById(DsigDomDocument& document, std::string_view id) {
    if (xmlValidateNCName(asXml(std::string{id}.c_str()), 0) != 0) return nullptr;
    if (!document.elementsById) document.elementsById = indexById(document.root());
    const auto found = document.elementsById->find(id);
    return found == document.elementsById->end() ? nullptr : found->second;
}

}  // namespace vela
