#pragma once

#include <memory>

namespace vela {

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const noexcept {
        Free(object);
    }
};

/// The sole owner of a C object, which it releases with `Free`: `Owned<X509, X509_free>`.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

/// See outPtr().
template <class Owner>
class OutPtr {
public:
    explicit OutPtr(Owner& owner) : owner_(owner) {}
    OutPtr(const OutPtr&) = delete;
    OutPtr& operator=(const OutPtr&) = delete;
    ~OutPtr() { owner_.reset(object_); }

    operator typename Owner::pointer *() { return &object_; }

private:
    Owner& owner_;
    typename Owner::pointer object_{};
};

/// Lets a function fill an owner through its output argument: `QXXCrypt_HashInit(outPtr(hash), flags)`.
/// The owner takes the object at the end of the full expression, not before.
template <class Owner>
OutPtr<Owner> outPtr(Owner& owner) {
    return OutPtr<Owner>{owner};
}

}  // namespace vela
