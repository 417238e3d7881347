#include "xmldsig/documents/canonical.h"

#include <libxml/c14n.h>

#include <utility>

#include "support/guard.h"
#include "xmldsig/model/codes.h"

namespace vela {
namespace {

/// For an attribute or a namespace, which is no xmlNode beyond its type, `parent` is its element.
int dsigC14nVisibility(void* context, xmlNode* node, xmlNode* parent) {
    const auto& selection = *static_cast<const Selection*>(context);
    if (selection.whitespace == Whitespace::kStripped && node->type == XML_TEXT_NODE &&
        xmlIsBlankNode(node)) {
        return 0;
    }
    for (const xmlNode* holder = isElement(node) ? node : parent; holder; holder = holder->parent) {
        if (holder == selection.leftOut) return 0;
        if (selection.signatures == Signatures::kLeftOut && isListedSignature(holder)) return 0;
        if (holder == selection.target) return 1;
    }
    return !selection.target;
}

int appendToString(void* context, const char* bytes, int length) {
    return guardedOr(-1, [&] {
        static_cast<std::string*>(context)->append(bytes, length);
        return length;
    });
}

int execute(xmlDoc& tree, int method, Selection selection, xmlOutputBuffer* buffer) noexcept {
    return xmlC14NExecute(&tree, dsigC14nVisibility, &selection, XML_C14N_1_0, nullptr,
                          method == kDsigC14nWithComments, buffer);
}

/// The canonicaliser walks all of a document, seen or not, so that many References to small elements would
/// take quadratic time. It is given a document whose only child is the target. The target's link to its
/// parent stays, and with it the namespaces and the xml: attributes that it inherits.
int executeOnTarget(const xmlDoc& tree, int method, const Selection& selection, xmlOutputBuffer* buffer) {
    xmlDoc view = tree;
    view.children = view.last = selection.target;
    xmlNode* const sibling = std::exchange(selection.target->next, nullptr);
    const int result = execute(view, method, selection, buffer);
    selection.target->next = sibling;
    return result;
}

}  // namespace

int canonicalize(const DsigDomDocument& document, int method, const Selection& selection, std::string& out) {
    if (method != kDsigC14n && method != kDsigC14nWithComments) return kNotSupported;
    if (document.xml.hasRelativeNamespace) return kXmlError;
    out.clear();
    if (!selection.target) out.reserve(document.size + document.size / 8);

    const Owned<xmlOutputBuffer, xmlOutputBufferClose> buffer{
        allocated(xmlOutputBufferCreateIO(appendToString, nullptr, &out, nullptr))};
    xmlDoc& tree = *document.xml.tree;
    const int result = selection.target ? executeOnTarget(tree, method, selection, buffer.get())
                                        : execute(tree, method, selection, buffer.get());
    if (buffer->error) return kOutOfMemory;
    return result < 0 ? kXmlError : kOk;
}

int dsigC14nElementById(DsigDomDocument& document, int method, std::string_view id, Selection selection,
                        std::string& out) {
    selection.target = dsigC14nFindById(document, id);
    return selection.target ? canonicalize(document, method, selection, out) : kNotFound;
}

}  // namespace vela
