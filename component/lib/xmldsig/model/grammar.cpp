#include "xmldsig/model/grammar.h"

#include <algorithm>
#include <vector>

namespace vela {
namespace {

bool isWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == text.npos;
}

bool isText(const xmlNode* node) {
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

/// Whether a text may stand among the children; an entity left unexpanded counts as text.
bool allowsText(const ElementModel& model, const xmlNode* node) {
    if (model.text != TextContent::kWhiteSpace) return true;
    return isText(node) && isWhiteSpace(textOf(node->content));
}

/// The position of the child in the model's list, or the list's size.
std::size_t positionOf(const ElementModel& model, const xmlNode* child) {
    if (namespaceOf(child) != kDsigNamespace) return model.children.size();
    const auto found = std::ranges::find(model.children, textOf(child->name), &ChildModel::name);
    return found - model.children.begin();
}

int fewest(const ChildModel& child, GrammarStage stage) {
    return child.added && stage == GrammarStage::kTemplate ? 0 : child.fewest;
}

/// Counts the children of a sequence as they come, and checks each count as the sequence moves past it.
class Sequence {
public:
    Sequence(std::span<const ChildModel> children, GrammarStage stage) : children_(children), stage_(stage) {}

    /// A child at this position of the list; false when it may not stand here.
    bool take(std::size_t position) {
        return passTo(position) && at_ == position && ++count_ <= children_[at_].most;
    }

    /// Whether the children that the list still expects may all be missing.
    bool finish() { return passTo(children_.size()); }

private:
    bool passTo(std::size_t position) {
        for (; at_ < position; ++at_, count_ = 0) {
            if (count_ < fewest(children_[at_], stage_)) return false;
        }
        return true;
    }

    std::span<const ChildModel> children_;
    GrammarStage stage_;
    std::size_t at_ = 0;
    int count_ = 0;
};

bool follows(const xmlNode* element, const ElementModel& model, GrammarStage stage) {
    const std::size_t listed = model.children.size();
    Sequence sequence{model.children, stage};
    std::vector<int> counts(model.order == ChildOrder::kChoice ? listed : 0);
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (!isElement(child)) {
            if ((isText(child) || child->type == XML_ENTITY_REF_NODE) && !allowsText(model, child))
                return false;
            continue;
        }
        if (model.text == TextContent::kOnly) return false;
        const std::size_t position = positionOf(model, child);
        if (position < listed) {
            if (model.order == ChildOrder::kSequence ? !sequence.take(position)
                                                     : ++counts[position] > model.children[position].most)
                return false;
        } else if (namespaceOf(child) != kDsigNamespace) {
            if (model.foreign == ForeignElements::kNone) return false;
            continue;
        } else if (model.foreign != ForeignElements::kAny) {
            return false;
        }
        const ElementModel* inner = modelOf(child);
        if (inner && !follows(child, *inner, stage)) return false;
    }
    if (model.order == ChildOrder::kSequence) return sequence.finish();
    for (std::size_t position = 0; position < listed; ++position) {
        if (counts[position] < fewest(model.children[position], stage)) return false;
    }
    return true;
}

/// The attributes that the readers take unqualified, where another verifier takes the first of the name in
/// any namespace.
constexpr std::string_view kReadAttributes[] = {"URI", "Type", "Algorithm", "Target"};

/// Whether an element of the namespace within this one holds such an attribute in a namespace, which the
/// readers and another verifier would read each their own way.
bool holdsQualifiedReadAttribute(const xmlNode* top) {
    for (const xmlNode* node = top; node; node = nextNode(node, top)) {
        if (!isElement(node) || namespaceOf(node) != kDsigNamespace) continue;
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            if (attribute->ns &&
                std::ranges::find(kReadAttributes, textOf(attribute->name)) != std::end(kReadAttributes))
                return true;
        }
    }
    return false;
}

}  // namespace

const ElementModel* modelOf(const xmlNode* element) {
    if (namespaceOf(element) != kDsigNamespace) return nullptr;
    const auto found = std::ranges::find(grammar::kElements, textOf(element->name), &ElementModel::name);
    return found == std::end(grammar::kElements) ? nullptr : found;
}

bool followsGrammar(const xmlNode* element, GrammarStage stage) {
    const ElementModel* model = modelOf(element);
    return !model || (follows(element, *model, stage) && !holdsQualifiedReadAttribute(element));
}

}  // namespace vela
