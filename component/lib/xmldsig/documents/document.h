// A loaded document. There is one tree: the document without its Signatures, and each Signature on its own,
// are views of it.
#pragma once

#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/code_page.h"
#include "xmldsig/documents/parser.h"
#include "xmldsig/documents/tree.h"
#include "xmldsig/model/codes.h"

namespace vela {

/// The attributes, in any namespace, that name their element for a fragment; where a Signature is looked for
/// by its Id, in this order.
inline constexpr std::string_view kIdNames[] = {"Id", "id"};

/// NULL for an Id that several elements have, and for one that no Id or id gives.
using ElementsById = std::unordered_map<std::string_view, xmlNode*>;

/// Each value of an attribute Id, ID or id in any namespace, xml:id among them, or of one that the DTD
/// declares of type ID, with the element that it names. Verifiers differ in which of these they see, so a
/// value names an element only when it names no other under any of them, and an Id or id gives it.
/// What the `emptied` elements hold is passed over, as a write will take it away; they themselves count.
ElementsById indexById(xmlNode* root, std::span<xmlNode* const> emptied = {});

struct DsigDomDocument {
    ParsedXml xml;
    unsigned codePage = kCodePageUtf8;
    /// All that precedes the first element, as it was written, in UTF-8.
    std::string prolog;
    /// The size of the loaded text, as a guess at the size of texts made from it.
    std::size_t size = 0;
    bool keepsDigestValues = false;
    /// The Signatures that lie inside no other, in document order, and the same to look up.
    std::vector<xmlNode*> signatures;
    std::unordered_set<const xmlNode*> listedSignatures;
    /// Whether each of them is a Signature by its grammar, and those that still lack what a signer's call
    /// adds; found out on demand, as a Signature that is being built has not yet its parts.
    struct SignatureCheck {
        bool allFollowGrammar;
        std::vector<const xmlNode*> unfinished;
    };
    mutable std::optional<SignatureCheck> signatureCheck;
    /// Made on demand.
    std::optional<ElementsById> elementsById;
    /// Handles may point at a node that was taken out of the tree, so it lives as long as the document.
    std::vector<XmlNodePtr> removed;

    xmlNode* root() const { return xmlDocGetRootElement(xml.tree.get()); }
    /// Whatever adds or removes an element calls it before the caches are next read: a write can give an Id
    /// or take it away, and can complete a template or spoil a Signature.
    void elementsChanged() {
        signatureCheck.reset();
        elementsById.reset();
    }
};

using DocumentPtr = std::shared_ptr<DsigDomDocument>;

/// A document in UTF-8 that has no element yet.
DocumentPtr dsigNewDomDocument();

/// Loads a text in the code page that it declares: kUnknownCodePage, kXmlError (also for a text that parsers
/// would read as other characters, see readsAsDeclared), and `invalidBytes` for bytes that are not valid in
/// that code page.
int dsigLoadSignatureXml(std::string_view text, DocumentPtr& out, int invalidBytes = kXmlError);

/// Whether the node is an element Signature in the namespace of XML-Signature. No other is one, whatever its
/// children: a verifier would count it as data.
bool isSignatureElement(const xmlNode* node);

/// Makes the list of Signatures.
void dsigFindSignatureElements(DsigDomDocument& document);

/// kXmlError when an element on the list is not a Signature by XML-Signature's grammar. Left out, it would
/// hide from the signer data that every verifier counts; a document that holds one is neither signed nor
/// verified. Only `unfinished`, the template that a signer's call is to complete, may lack what the call
/// adds.
int dsigCheckSignatureElements(const DsigDomDocument& document, const xmlNode* unfinished = nullptr);

/// Whether the node is on the document's list of Signatures.
inline bool isListedSignature(const DsigDomDocument& document, const xmlNode* node) {
    return document.listedSignatures.contains(node);
}

/// The element that this value names, as indexById says. NULL when there is none, and when there are several:
/// which of them a Reference means would then be each reader's guess. What signs a fragment and what verifies
/// it both ask this. NULL too for a value that is no XML name, such as "a b", which no verifier resolves.
xmlNode* dsigC14nFindById(DsigDomDocument& document, std::string_view id);

}  // namespace vela
