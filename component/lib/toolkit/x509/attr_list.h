// The nested list of named items in which the toolkit returns an extension.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/blob.h"

namespace vela {

struct QXXCryptAttrItem;

struct QXXCryptAttrList {
    int count = 0;
    QXXCryptAttrItem* items = nullptr;
    QXXCryptBlob value;  ///< In place of items, for an extension that is a single value.
};

struct QXXCryptAttrItem {
    int isList;
    char* name;
    QXXCryptBlob value;     ///< Unless `isList`. A zero byte follows it.
    QXXCryptAttrList list;  ///< If `isList`.
};

/// Frees what the list holds, and empties it. The record is the caller's.
void qxxCrypt_FreeAttrList(QXXCryptAttrList* list);

/// The form in which the toolkit builds and reads such a list itself.
struct Attr {
    static Attr ofValue(std::string name, ByteView value);
    static Attr ofList(std::string name, std::vector<Attr> items);

    bool isList = false;
    std::string name;
    std::string value;
    std::vector<Attr> items;
};

/// Hands out the content of `attr`. A failure leaves `out` as it was.
int writeAttrList(QXXCryptAttrList& out, const Attr& attr);

}  // namespace vela
