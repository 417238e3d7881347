/*
 * Judges a tree of XML Signature nodes against a table of content models and reports the result as
 * a Fit. fitOf starts a recursive walk in which each element is looked up by local name, its own
 * attributes and children are checked, and the worst finding in the subtree wins, save where a
 * child's verdict is capped. Two further walks look at what the table cannot express: prefixed
 * attributes, and the text of key values. fitOf calls neither of them, and as the table is
 * constant the calls may come in any order.
 */
#include "xmldsig/template_grammar.h"

#include <algorithm>
#include <cctype>

namespace vela::xmltest {
namespace {

// A real ceiling rather than a marker for no limit: a 1001st sibling of the same name gives
// kBreaks.
constexpr int kMany = 1000;

// Each part is a name with its fewest and most occurrences. The sequence of parts matters wherever
// inAnyOrder is false, since fitIn compares positions in this list. A row that leaves out
// requiredAttribute asks for none.
const ContentModel kGrammar[] = {
    // element, parts, others, takesId, takesText, inAnyOrder, requiredAttribute
    {"Signature",
     {{"SignedInfo", 1, 1}, {"SignatureValue", 1, 1}, {"KeyInfo", 0, 1}, {"Object", 0, kMany}},
     Others::kNone,
     true,
     false,
     false},
    {"SignedInfo",
     {{"CanonicalizationMethod", 1, 1}, {"SignatureMethod", 1, 1}, {"Reference", 1, kMany}},
     Others::kNone,
     true,
     false,
     false},
    {"CanonicalizationMethod", {}, Others::kAny, false, true, false, "Algorithm"},
    {"SignatureMethod",
     {{"HMACOutputLength", 0, 1}},
     Others::kOtherNamespaces,
     false,
     true,
     false,
     "Algorithm"},
    {"Reference",
     {{"Transforms", 0, 1}, {"DigestMethod", 1, 1}, {"DigestValue", 1, 1}},
     Others::kNone,
     true,
     false,
     false},
    {"Transforms", {{"Transform", 1, kMany}}, Others::kNone, false, false, false},
    {"Transform", {{"XPath", 0, kMany}}, Others::kOtherNamespaces, false, true, false, "Algorithm"},
    {"DigestMethod", {}, Others::kOtherNamespaces, false, true, false, "Algorithm"},
    {"DigestValue", {}, Others::kNone, false, true, false},
    {"SignatureValue", {}, Others::kNone, true, true, false},
    {"KeyInfo",
     {{"KeyName", 0, kMany},
      {"KeyValue", 0, kMany},
      {"RetrievalMethod", 0, kMany},
      {"X509Data", 0, kMany},
      {"PGPData", 0, kMany},
      {"SPKIData", 0, kMany},
      {"MgmtData", 0, kMany}},
     Others::kOtherNamespaces,
     true,
     true,
     true},
    {"Object", {}, Others::kAny, true, true, false},
    // The engine's constructors make both of these empty, and no verifier refuses a list of nothing.
    {"Manifest", {{"Reference", 0, kMany}}, Others::kNone, true, false, false},
    {"SignatureProperties", {{"SignatureProperty", 0, kMany}}, Others::kNone, true, false, false},
    {"SignatureProperty", {}, Others::kOtherNamespaces, true, true, false, "Target"},
};

// Points into the static table, so the result never dangles; null means the table has no row for
// the name.
const ContentModel* modelOf(std::string_view element) {
    const auto found = std::ranges::find(kGrammar, element, &ContentModel::element);
    return found == std::end(kGrammar) ? nullptr : found;
}

/// Whole groups of the alphabet, the last padded as its bytes need; white space is never drawn there.
bool isStrictBase64(std::string_view text) {
    // Without a '=' the find gives npos and the whole text is data. "QUI=" splits into three data
    // characters and one of padding and passes; "QQ=Q" fails on the character after the '='. Empty
    // text passes as zero groups.
    const std::string_view data = text.substr(0, text.find('='));
    const std::size_t padding = text.size() - data.size();
    const bool alphabet = std::ranges::all_of(data, [](char each) {
        return std::isalnum(static_cast<unsigned char>(each)) || each == '+' || each == '/';
    });
    return alphabet && text.size() % 4 == 0 && padding <= 2 &&
           text.find_first_not_of('=', data.size()) == text.npos;
}

/// `isRead` is false for an element that no reader reads, whose attributes nothing asks for, though the
/// grammar still holds its content to the table.
Fit fitIn(const Node& node, bool isRead) {
    const ContentModel* model = modelOf(node.local);
    // What no reader takes apart.
    if (!model) return kFits;
    // From here on the verdict only rises, which relies on Fit ordering kFits below kMayBeRefused
    // below kBreaks.
    Fit fit = node.otherPrefix ? kMayBeRefused : kFits;
    if (isRead && !model->requiredAttribute.empty() &&
        node.attributes.find(" " + std::string{model->requiredAttribute} + "=") == std::string::npos)
        fit = kBreaks;
    if (!node.id.empty() && !model->takesId) fit = std::max(fit, kMayBeRefused);
    std::vector<int> counts(model->parts.size());
    // Highest position in parts reached so far. In a Reference, DigestValue (2) followed by
    // DigestMethod (1) breaks the order, while a repeated part passes here and is left to the
    // counts.
    std::size_t next = 0;
    for (const Node& child : node.children) {
        if (child.kind == Node::kForeign && model->others == Others::kNone) fit = kBreaks;
        if (child.kind == Node::kText && !model->takesText) fit = std::max(fit, kMayBeRefused);
        if (child.kind != Node::kElement) continue;
        const auto part = std::ranges::find(model->parts, child.local, &Part::name);
        if (part == model->parts.end()) {
            if (model->others != Others::kAny) fit = kBreaks;
            // No reader takes apart what a CanonicalizationMethod holds, as Canonical XML has no parameters,
            // nor what an Object holds but its Manifests and SignatureProperties.
            const bool childIsRead = isRead && (node.local != "Object" || child.local == "Manifest" ||
                                                child.local == "SignatureProperties");
            // Once false, isRead stays false all the way down, so a Signature inside an Object may
            // lack an Algorithm but not its SignedInfo.
            const Fit inner = fitIn(child, childIsRead);
            fit = std::max(fit,
                           node.local == "CanonicalizationMethod" ? std::min(inner, kMayBeRefused) : inner);
            continue;
        }
        const auto at = static_cast<std::size_t>(part - model->parts.begin());
        if (!model->inAnyOrder && at < next) fit = kBreaks;
        next = std::max(next, at);
        ++counts[at];
        // Every signing flow writes a KeyInfo of its own over the template's content.
        const Fit inner = fitIn(child, isRead);
        fit = std::max(fit, child.local == "KeyInfo" ? std::min(inner, kMayBeRefused) : inner);
    }
    // Runs after all children are counted, as only then does a missing part show: an empty
    // Reference breaks because DigestMethod stays at 0.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < model->parts[i].fewest || counts[i] > model->parts[i].most) fit = kBreaks;
    }
    return fit;
}

}  // namespace

std::span<const ContentModel> contentModels() {
    return kGrammar;
}

Node dsigElement(const std::string& local) {
    Node made;
    made.local = local;
    return made;
}

Node markup(Node::Kind kind, const std::string& text) {
    Node made;
    made.kind = kind;
    made.markup = text;
    return made;
}

// Any element can be the root, as it is judged by its own row; one without a row gives kFits.
Fit fitOf(const Node& node) {
    return fitIn(node, true);
}

// Finds the literal prefix "f:" on any of these names, in the given element or any element below
// it. A plain " URI=" does not match.
bool holdsQualifiedReadAttribute(const Node& signature) {
    if (signature.kind != Node::kElement) return false;
    for (const char* name : {"URI", "Type", "Algorithm", "Target"}) {
        if (signature.attributes.find(std::string{" f:"} + name + "=") != std::string::npos) return true;
    }
    return std::ranges::any_of(signature.children, holdsQualifiedReadAttribute);
}

Fit fitOfKeyInfoValues(const Node& signature) {
    // Only the first KeyInfo is read.
    const auto keyInfo = std::ranges::find(signature.children, std::string{"KeyInfo"}, &Node::local);
    if (keyInfo == signature.children.end()) return kFits;
    Fit fit = kFits;
    for (const Node& data : keyInfo->children) {
        if (data.local != "X509Data") continue;
        for (const Node& item : data.children) {
            if (item.local != "X509SKI" && item.local != "X509Certificate" && item.local != "X509CRL")
                continue;
            // Text may come in several nodes, so the pieces are joined before the check: "QU" and
            // "I=" are valid only as "QUI=".
            std::string value;
            for (const Node& part : item.children) {
                if (part.kind == Node::kText) value += part.markup;
                if (part.kind != Node::kText) fit = kMayBeRefused;
            }
            if (fit == kFits && !isStrictBase64(value)) return kBreaks;
        }
    }
    return fit;
}

}  // namespace vela::xmltest
