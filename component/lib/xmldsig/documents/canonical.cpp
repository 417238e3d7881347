#include "xmldsig/documents/canonical.h"

#include <libxml/c14n.h>

#include <utility>

#include "support/guard.h"
#include "xmldsig/model/codes.h"

namespace vela {
namespace {

struct Walk {
    const DsigDomDocument& document;
    const Selection& selection;
    bool hasDisputedNamespace = false;
};

/// For an attribute or a namespace, which is no xmlNode beyond its type, `parent` is its element.
bool isSelected(const Walk& walk, const xmlNode* node, const xmlNode* parent) {
    const Selection& selection = walk.selection;
    if (selection.whitespace == Whitespace::kStripped && node->type == XML_TEXT_NODE &&
        xmlIsBlankNode(node)) {
        return false;
    }
    for (const xmlNode* holder = isElement(node) ? node : parent; holder; holder = holder->parent) {
        if (holder == selection.leftOut) return false;
        if (selection.signatures == Signatures::kLeftOut && isListedSignature(walk.document, holder))
            return false;
        if (holder == selection.target) return true;
    }
    return !selection.target;
}

int dsigC14nVisibility(void* context, xmlNode* node, xmlNode* parent) {
    auto& walk = *static_cast<Walk*>(context);
    if (!isSelected(walk, node, parent)) return 0;
    // libxml2 writes an "&" in a namespace name unescaped, and verifiers differ on it among themselves.
    if (node->type == XML_NAMESPACE_DECL && xmlStrchr(reinterpret_cast<const xmlNs*>(node)->href, '&'))
        walk.hasDisputedNamespace = true;
    return 1;
}

int appendToString(void* context, const char* bytes, int length) {
    return guardedOr(-1, [&] {
        static_cast<std::string*>(context)->append(bytes, length);
        return length;
    });
}

int execute(const DsigDomDocument& document, xmlDoc& tree, int method, const Selection& selection,
            xmlOutputBuffer* buffer) noexcept {
    Walk walk{document, selection};
    const int result = xmlC14NExecute(&tree, dsigC14nVisibility, &walk, XML_C14N_1_0, nullptr,
                                      method == kDsigC14nWithComments, buffer);
    return walk.hasDisputedNamespace ? -1 : result;
}

/// The canonicaliser walks all of a document, seen or not, so that many References to small elements would
/// take quadratic time. For its scope this is a document whose only child is the target. The target's link
/// to its parent stays, and with it the namespaces and the xml: attributes that it inherits; its link to the
/// next sibling is cut meanwhile, so the tree is changed until the scope ends.
class TargetAlone {
public:
    TargetAlone(const xmlDoc& tree, xmlNode* target)
        : view_(tree), target_(target), sibling_(std::exchange(target->next, nullptr)) {
        view_.children = view_.last = target;
    }
    TargetAlone(const TargetAlone&) = delete;
    TargetAlone& operator=(const TargetAlone&) = delete;
    ~TargetAlone() { target_->next = sibling_; }

    xmlDoc& view() { return view_; }

private:
    xmlDoc view_;
    xmlNode* target_;
    xmlNode* sibling_;
};

}  // namespace

int canonicalize(const DsigDomDocument& document, int method, const Selection& selection, std::string& out) {
    if (method != kDsigC14n && method != kDsigC14nWithComments) return kNotSupported;
    if (document.xml.hasRelativeNamespace) return kXmlError;
    out.clear();
    if (!selection.target) out.reserve(document.size + document.size / 8);

    const Owned<xmlOutputBuffer, xmlOutputBufferClose> buffer{
        allocated(xmlOutputBufferCreateIO(appendToString, nullptr, &out, nullptr))};
    xmlDoc& tree = *document.xml.tree;
    int result = 0;
    if (selection.target) {
        TargetAlone alone{tree, selection.target};
        result = execute(document, alone.view(), method, selection, buffer.get());
    } else {
        result = execute(document, tree, method, selection, buffer.get());
    }
    if (buffer->error) return kOutOfMemory;
    return result < 0 ? kXmlError : kOk;
}

int dsigC14nElementById(DsigDomDocument& document, int method, std::string_view id, Selection selection,
                        std::string& out) {
    selection.target = dsigC14nFindById(document, id);
    return selection.target ? canonicalize(document, method, selection, out) : kNotFound;
}

}  // namespace vela
