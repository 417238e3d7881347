// What XML-Signature has a verifier check of a signed text, found without the engine's readers: by local name
// and namespace, and the text read by its declared encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmldsig/documents/tree.h"

namespace vela::fuzz {

bool isDsig(const xmlNode* node, std::string_view name);

std::vector<const xmlNode*> childrenOf(const xmlNode* parent, std::string_view name);

/// An element of the namespace named Signature that is not one, outside every real one, which neither signing
/// nor verifying passes: what it holds would be left out of the empty URI's data.
bool holdsLookAlike(const xmlNode* root);

/// How many elements have the Id under any rule: Id, ID or id in any namespace, xml:id among them, or an
/// attribute that the DTD declares an ID.
int holdersOf(const xmlNode* root, std::string_view id);

/// The Id that a same-document URI names; nothing for the empty URI and other forms.
std::optional<std::string_view> fragmentOf(std::string_view uri);

/// The Signature with the Id, and whether a verifier that looks it up by its Id can tell it.
struct Signed {
    const xmlNode* signature = nullptr;
    bool isNested = false;
    bool isAmbiguous = false;
    std::size_t references = 0;
};

Signed findSigned(const xmlNode* root, std::string_view id);

/// What the empty URI names: the document without any real Signature, canonical, by libxml2 alone.
std::string withoutSignatures(xmlDoc& tree);

bool hasEmptyUri(const Signed& found);

/// Whether a reader that goes by the declared encoding sees the characters that the engine reads.
bool readsAsDeclared(std::string_view text);

}  // namespace vela::fuzz
