/*
 * Turns the toolkit's own tree of attributes into the plain nested records that callers receive,
 * and frees those records. `writeAttrList` builds a complete copy first and hands it over only on
 * success; both the building and the freeing follow nested lists by recursion.
 */
#include "toolkit/x509/attr_list.h"

#include <span>
#include <utility>

#include "support/result.h"
#include "toolkit/core/memory.h"

namespace vela {
namespace {

/// Whenever this fails, `list` can be freed as it stands: the items that it has not reached are zeros.
int fillList(QXXCryptAttrList& list, const std::vector<Attr>& items) {
    if (items.empty()) return kOk;
    list.items = static_cast<QXXCryptAttrItem*>(qxxCrypt_malloc(items.size() * sizeof(QXXCryptAttrItem)));
    if (!list.items) return kOutOfMemory;
    for (const Attr& attr : items) {
        // The count rises before the item is filled, so a failure partway still gets the item
        // freed. If the value of the second of three items fails, the count is 2 and the name
        // already written is released.
        QXXCryptAttrItem& item = list.items[list.count++];
        item.isList = attr.isList;
        QX_TRY(writeText(&item.name, attr.name));
        QX_TRY(attr.isList ? fillList(item.list, attr.items) : writeBlob(item.value, bytesOf(attr.value)));
    }
    return kOk;
}

}  // namespace

void qxxCrypt_FreeAttrList(QXXCryptAttrList* list) {
    if (!list) return;
    for (QXXCryptAttrItem& item : std::span(list->items, list->count)) {
        qxxCrypt_free(item.name);
        // An item uses either its value or its list; the other is empty, so both can be freed
        // without looking at `isList`.
        QXXCrypt_FreeBlob(&item.value);
        qxxCrypt_FreeAttrList(&item.list);
    }
    qxxCrypt_free(list->items);
    QXXCrypt_FreeBlob(&list->value);
    *list = {};
}

Attr Attr::ofValue(std::string name, ByteView value) {
    return {false, std::move(name), std::string{textOf(value)}, {}};
}

Attr Attr::ofList(std::string name, std::vector<Attr> items) {
    return {true, std::move(name), {}, std::move(items)};
}

int writeAttrList(QXXCryptAttrList& out, const Attr& attr) {
    QXXCryptAttrList list;
    const Owned<QXXCryptAttrList, qxxCrypt_FreeAttrList> unlessHandedOut{&list};
    QX_TRY(attr.isList ? fillList(list, attr.items) : writeBlob(list.value, bytesOf(attr.value)));
    // The exchange leaves `list` empty, so the guard above has nothing to free after a success.
    out = std::exchange(list, {});
    return kOk;
}

}  // namespace vela
