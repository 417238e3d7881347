// XML-Signature's grammar as the template generator states it, for the elements that a signer or a verifier
// reads, and what it says of a Signature that the generator has drawn.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vela::xmltest {

/// What else than its parts an element may hold.
enum class Others {
    kNone,
    kOtherNamespaces,  ///< Elements of other namespaces.
    kAny,              ///< Any element, of this namespace too.
};

struct Part {
    std::string_view name;
    int fewest;
    int most;
};

struct ContentModel {
    std::string_view element;
    std::vector<Part> parts;  ///< In their order, unless `inAnyOrder`.
    Others others = Others::kNone;
    bool takesId = false;
    bool takesText = false;  ///< Text beyond white space among the parts.
    bool inAnyOrder = false;
    std::string_view requiredAttribute = {};
};

/// Every element that the table models, in the table's order.
std::span<const ContentModel> contentModels();

/// A part of a Signature as it is drawn: an element of the namespace, or markup written as it stands.
struct Node {
    enum Kind { kElement, kText, kForeign, kMarkup } kind = kElement;
    std::string local;   ///< For an element.
    std::string markup;  ///< For the others.
    std::string attributes;
    std::string id;
    /// Another prefix for the namespace, declared on the element; empty for the default namespace.
    std::optional<std::string> otherPrefix;
    std::vector<Node> children;
};

Node dsigElement(const std::string& local);
Node markup(Node::Kind kind, const std::string& text);

/// What the grammar says of a Signature: the engine must sign it, may refuse it, or must refuse it.
enum Fit { kFits, kMayBeRefused, kBreaks };

Fit fitOf(const Node& node);

/// Whether an element of the Signature holds a URI, Type, Algorithm or Target in another namespace, which
/// another verifier may read in place of the unqualified one. The engine refuses it wherever it stands.
bool holdsQualifiedReadAttribute(const Node& signature);

/// Whether the SKIs, certificates and CRLs of the Signature's KeyInfo are strict base64 (kFits), one is not
/// (kBreaks), or one holds markup, whose text the engine reads too and this does not (kMayBeRefused).
Fit fitOfKeyInfoValues(const Node& signature);

}  // namespace vela::xmltest
