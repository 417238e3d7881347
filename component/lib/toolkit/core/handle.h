// The typed handle in which the toolkit passes every cryptographic object.
//
// Every public function checks its handle arguments alike: kBadArgument for a NULL handle or object,
// kWrongHandleType for another type. A NULL output is kBadArgument too. A new handle is the caller's, to be
// freed with QXXCrypt_FreeHandle.
#pragma once

#include <memory>

#include "support/call_site.h"
#include "support/guard.h"
#include "support/owned.h"
#include "support/result.h"
#include "toolkit/core/blob.h"

namespace vela {

/// Two pairs of types share a tag; the method table tells them apart.
enum QXXCryptHandleType : int {
    kHandleCertificate = 1,
    kHandleCertRequest = 2,
    kHandleCrl = 3,
    kHandlePkcs7 = 4,
    kHandleSignerInfo = 5,
    kHandlePrivateKey = 6,
    kHandlePublicKey = 7,
    kHandleStore = 8,
    kHandleHash = 9,
    kHandleCipher = 10,
    kHandleOcspRequest = 10,
    kHandleOcspResponse = 11,
    kHandlePkcs12 = 11,
    kHandleEncryptedPkcs8 = 12,
    kHandlePkcs8 = 13,
};

struct QXXCryptHandle;
struct QXXCryptKeyOps;
struct QXXCryptP12Lists;

/// The operations of one type of object. `sign` and `verify` are NULL where the type has no signature.
struct QXXCryptASN1Method {
    int (*encode)(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra);
    int (*decode)(QXXCryptHandle** out, const void* data, int length, int flags, const void* extra);
    int (*sign)(QXXCryptHandle* handle, const QXXCryptHandle* hKey, int hashId);
    int (*verify)(const QXXCryptHandle* handle, const QXXCryptHandle* hKey);
    void (*free)(QXXCryptHandle* handle);
};

struct QXXCryptHandle {
    QXXCryptHandleType type;
    void* object;
    const QXXCryptASN1Method* method;  ///< NULL for stores, hashes and ciphers.
    union {
        const QXXCryptKeyOps* keyOps;  ///< Keys.
        QXXCryptP12Lists* p12Lists;    ///< A PKCS#12, once it is unpacked.
    };
};

/// A new handle that owns `object`. On kOutOfMemory the object is still the caller's.
int qxxCryptCreateHandle(QXXCryptHandle** out, QXXCryptHandleType type, void* object,
                         const QXXCryptASN1Method* method, const QXXCryptKeyOps* keyOps);

/// Frees the handle and its object. NULL does nothing.
void QXXCrypt_FreeHandle(QXXCryptHandle* handle);

using HandlePtr = Owned<QXXCryptHandle, QXXCrypt_FreeHandle>;

/// The check of a handle argument. The log gets the argument's name and the place of the call.
int checkHandle(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type, CallSite site = {});

/// The same, for a handle that must also have this method table.
int checkHandle(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type,
                const QXXCryptASN1Method* method, CallSite site);

/// Lend the handle's object, or its last field, after that check. A field that is NULL gives kBadArgument.
int qxxCrypt_GetHandleObject(void** object, const QXXCryptHandle* handle, QXXCryptHandleType type);
int qxxCrypt_GetHandleExtra(const void** extra, const QXXCryptHandle* handle, QXXCryptHandleType type);

/// Says how handles hold a T. It is specialised beside each type, by deriving from HeldAs.
template <class T>
struct HandleTraits;

template <QXXCryptHandleType Type, const QXXCryptASN1Method* (*Method)() = nullptr>
struct HeldAs {
    static constexpr QXXCryptHandleType kType = Type;
    static const QXXCryptASN1Method* method() { return Method(); }
};

template <QXXCryptHandleType Type>
struct HeldAs<Type, nullptr> {
    static constexpr QXXCryptHandleType kType = Type;
    static const QXXCryptASN1Method* method() { return nullptr; }
};

/// Checks a handle argument and lends its object.
template <class T>
int unwrap(const QXXCryptHandle* handle, const char* name, T*& object, CallSite site = {}) {
    QX_TRY(checkHandle(handle, name, HandleTraits<T>::kType, HandleTraits<T>::method(), site));
    object = static_cast<T*>(handle->object);
    return kOk;
}

/// A whole public function on one handle: checks it, and returns `body(object)` from inside the guard.
template <class T, class Body>
int withObject(const QXXCryptHandle* handle, const char* name, Body body, CallSite site = {}) {
    return guarded([&] {
        T* object = nullptr;
        QX_TRY(unwrap(handle, name, object, site));
        return body(object);
    });
}

/// The same on two handles, checked in this order: returns `body(first, second)`.
template <class T, class U, class Body>
int withObjects(const QXXCryptHandle* first, const char* firstName, const QXXCryptHandle* second,
                const char* secondName, Body body, CallSite site = {}) {
    return withObject<T>(
        first, firstName,
        [&](T* one) {
            U* other = nullptr;
            QX_TRY(unwrap(second, secondName, other, site));
            return body(one, other);
        },
        site);
}

/// Moves the object into a new handle; on failure it is freed.
template <class T, class Free>
int wrap(std::unique_ptr<T, Free> object, QXXCryptHandle** out) {
    QX_TRY(
        qxxCryptCreateHandle(out, HandleTraits<T>::kType, object.get(), HandleTraits<T>::method(), nullptr));
    (*out)->object = object.release();
    return kOk;
}

}  // namespace vela
