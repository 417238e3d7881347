// What each element of XML-Signature that the engine or a verifier reads may hold, in one table.
#pragma once

#include <limits>
#include <span>
#include <string_view>

#include "xmldsig/documents/tree.h"
#include "xmldsig/model/identifiers.h"

namespace vela {

inline constexpr int kUnbounded = std::numeric_limits<int>::max();

/// A child of the namespace, and how often it may stand.
struct ChildModel {
    std::string_view name;
    int fewest;
    int most;
    /// A template may lack it, as the signer's call adds it.
    bool added = false;
};

enum class GrammarStage {
    kTemplate,  ///< As written, before the signer's call adds its parts.
    kComplete,  ///< As signed or verified.
};

enum class ChildOrder {
    kSequence,  ///< The children stand in the order of the list.
    kChoice,    ///< They stand in any order and mixed, each within its own counts.
};

enum class ForeignElements {
    kNone,   ///< Only the children of the list.
    kOther,  ///< Also elements of other namespaces, or of none.
    kAny,    ///< Also elements of any namespace; one of XML-Signature that the table models is held to it.
};

enum class TextContent {
    kWhiteSpace,  ///< Between elements only; anything else is refused.
    kMixed,       ///< Anywhere among the children.
    kOnly,        ///< The element holds text and no element.
};

/// An element of XML-Signature's namespace.
struct ElementModel {
    std::string_view name;
    std::span<const ChildModel> children;
    ChildOrder order;
    ForeignElements foreign;
    TextContent text;
};

namespace grammar {

inline constexpr ChildModel kSignature[] = {
    {"SignedInfo", 1, 1}, {"SignatureValue", 1, 1}, {"KeyInfo", 0, 1}, {"Object", 0, kUnbounded}};
inline constexpr ChildModel kSignedInfo[] = {
    {"CanonicalizationMethod", 1, 1}, {"SignatureMethod", 1, 1}, {"Reference", 1, kUnbounded, true}};
inline constexpr ChildModel kSignatureMethod[] = {{"HMACOutputLength", 0, 1}};
inline constexpr ChildModel kReference[] = {
    {"Transforms", 0, 1}, {"DigestMethod", 1, 1}, {"DigestValue", 1, 1}};
inline constexpr ChildModel kTransforms[] = {{"Transform", 1, kUnbounded}};
inline constexpr ChildModel kTransform[] = {{"XPath", 0, kUnbounded}};
// A template's KeyInfo may be empty until the signer's is written into it.
inline constexpr ChildModel kKeyInfo[] = {{"KeyName", 0, kUnbounded},         {"KeyValue", 0, kUnbounded},
                                          {"RetrievalMethod", 0, kUnbounded}, {"X509Data", 0, kUnbounded},
                                          {"PGPData", 0, kUnbounded},         {"SPKIData", 0, kUnbounded},
                                          {"MgmtData", 0, kUnbounded}};
// The engine's constructors make both of these empty, and no verifier reads a list that is.
inline constexpr ChildModel kManifest[] = {{"Reference", 0, kUnbounded}};
inline constexpr ChildModel kSignatureProperties[] = {{"SignatureProperty", 0, kUnbounded}};

using enum ChildOrder;
using enum ForeignElements;
using enum TextContent;

// Attributes are the readers' business: the optional ones (Id, URI, Type, MimeType, Encoding) are never
// refused here, and a missing Algorithm or Target is refused where it is read.
// clang-format off
inline constexpr ElementModel kElements[] = {
//   name                       children                order      others  text
    {"Signature",               kSignature,             kSequence, kNone,  kWhiteSpace},
    {"SignedInfo",              kSignedInfo,            kSequence, kNone,  kWhiteSpace},
    {"CanonicalizationMethod",  {},                     kSequence, kAny,   kMixed},
    {"SignatureMethod",         kSignatureMethod,       kSequence, kOther, kMixed},
    {"Reference",               kReference,             kSequence, kNone,  kWhiteSpace},
    {"Transforms",              kTransforms,            kSequence, kNone,  kWhiteSpace},
    {"Transform",               kTransform,             kChoice,   kOther, kMixed},
    {"DigestMethod",            {},                     kSequence, kOther, kMixed},
    {"DigestValue",             {},                     kSequence, kNone,  kOnly},
    {"SignatureValue",          {},                     kSequence, kNone,  kOnly},
    {"KeyInfo",                 kKeyInfo,               kChoice,   kOther, kMixed},
    {"Object",                  {},                     kChoice,   kAny,   kMixed},
    {"Manifest",                kManifest,              kSequence, kNone,  kWhiteSpace},
    {"SignatureProperties",     kSignatureProperties,   kSequence, kNone,  kWhiteSpace},
    {"SignatureProperty",       {},                     kChoice,   kOther, kMixed},
    {"XPath",                   {},                     kSequence, kNone,  kOnly},
    {"HMACOutputLength",        {},                     kSequence, kNone,  kOnly},
};
// clang-format on

}  // namespace grammar

/// The table's model of the element; NULL for one that it does not model.
const ElementModel* modelOf(const xmlNode* element);

/// Whether the element holds what its model allows, and so on down through every element of the namespace
/// that it holds and the table models; and that no element of the namespace within it holds a URI, Type,
/// Algorithm or Target attribute in a namespace. An element without a model passes.
bool followsGrammar(const xmlNode* element, GrammarStage stage = GrammarStage::kComplete);

}  // namespace vela
