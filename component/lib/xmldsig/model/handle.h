// What is behind a DsigHandle, and the steps between the flat functions and the typed objects.
#pragma once

#include <type_traits>
#include <vector>

#include "support/guard.h"
#include "xmldsig/documents/tree.h"
#include "xmldsig/model/model.h"

namespace vela {

enum DsigHandleType : int {
    kDsigTransform = 1,
    kDsigReference,
    kDsigManifest,
    kDsigSignatureProperty,
    kDsigSignatureProperties,
    kDsigKeyInfo,
    kDsigKeyName,
    kDsigRetrievalMethod,
    kDsigKeyValue,
    kDsigRsaKeyValue,
    kDsigX509Data,
    kDsigX509IssuerSerial,
    kDsigX509Item,
    kDsigObject,
    kDsigSignatureContext,
    kDsigDataSource,
    kDsigDocument,
};

struct DsigHandle {
    explicit DsigHandle(DsigHandleType type) : tag(type) {}
    DsigHandle(const DsigHandle&) = delete;
    DsigHandle& operator=(const DsigHandle&) = delete;
    virtual ~DsigHandle() = default;

    int referenceCount = 1;
    const DsigHandleType tag;
};

template <DsigHandleType Tag>
struct Tagged : DsigHandle {
    static constexpr DsigHandleType kTag = Tag;
    Tagged() : DsigHandle(Tag) {}
};

/// The owner of one reference.
template <class T>
using Counted = Owned<T, XmlDsig_Release>;

template <class T>
Counted<T> dsigAllocHandle() {
    return Counted<T>{new T};
}

/// The object behind a handle; NULL for a NULL handle or one of another type.
template <class T, class Handle>
T* handleAs(Handle* handle) {
    return handle && handle->tag == T::kTag ? static_cast<T*>(handle) : nullptr;
}

/// Takes a further reference to a caller's handle.
template <class T>
int share(DsigHandle* handle, Counted<T>& out) {
    if (!handleAs<T>(handle)) return kWrongHandleType;
    ++handle->referenceCount;
    out.reset(static_cast<T*>(handle));
    return kOk;
}

/// The children of a handle, which it can also lend as an array.
template <class T>
class HandleList {
public:
    void add(Counted<T> item) {
        array_.push_back(item.get());
        items_.push_back(std::move(item));
    }

    /// Adds a caller's handles.
    int add(int count, DsigHandleArray handles) {
        if (!isRange(handles, count)) return kBadArgument;
        for (int i = 0; i < count; ++i) {
            Counted<T> item;
            QX_TRY(share(handles[i], item));
            add(std::move(item));
        }
        return kOk;
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool empty() const { return items_.empty(); }
    int count() const { return static_cast<int>(items_.size()); }
    DsigHandleArray array() const { return empty() ? nullptr : array_.data(); }

private:
    std::vector<Counted<T>> items_;
    std::vector<DsigHandle*> array_;
};

inline OptionalText optionalText(const char* text) {
    return text ? OptionalText{text} : std::nullopt;
}

/// The frame of a function that hands out a new T: `fill` makes it whole, or fails.
template <class T, class Fill>
int construct(DsigHandle** out, Fill fill) {
    return guarded([&] {
        if (!out) return kBadArgument;
        *out = nullptr;
        auto handle = dsigAllocHandle<T>();
        QX_TRY(fill(*handle));
        *out = handle.release();
        return kOk;
    });
}

/// Clears each output of a getter that is not NULL.
template <class... Fields>
void clearOutputs(Fields*... outputs) {
    ((outputs ? void(*outputs = {}) : void()), ...);
}

template <class Field>
void lend(Field value, Field* out) {
    if (out) *out = value;
}

inline void lend(const OptionalText& text, const char** out) {
    if (out && text) *out = text->c_str();
}

template <class T>
void lend(const HandleList<T>& list, int* count, DsigHandleArray* array) {
    lend(list.count(), count);
    lend(list.array(), array);
}

/// The frame of a getter, once its outputs are cleared.
template <class T, class Read>
int inspect(const DsigHandle* handle, Read read) {
    const T* object = handleAs<const T>(handle);
    if (!object) return kWrongHandleType;
    read(*object);
    return kOk;
}

}  // namespace vela
