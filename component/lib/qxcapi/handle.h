// The typed handle of the CryptoAPI toolkit. It is laid out like the OpenSSL toolkit's, but it holds Windows
// objects, so it is a type of its own: neither toolkit takes the other's handles.
//
// Every public function checks its handle arguments alike: kBadArgument for a NULL handle or object,
// kWrongHandleType for another type. A NULL output is kBadArgument too. A new handle is the caller's, to be
// freed with QXXCAPI_FreeHandle.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>

#include "support/owned.h"
#include "support/result.h"
#include "toolkit/core/blob.h"

namespace vela {

/// Each tag with the object that such a handle owns.
enum QXXCAPIHandleType : int {
    kCapiCertificate = 1,  ///< CERT_CONTEXT
    kCapiPkcs7 = 4,        ///< HCRYPTMSG
    kCapiSignerInfo = 5,   ///< CMSG_SIGNER_INFO
    kCapiPrivateKey = 6,   ///< QXXCAPI_KeyRecord
    kCapiPublicKey = 7,    ///< QXXCAPI_KeyRecord
    kCapiStoreList = 8,    ///< QXXCAPI_StoreList
    kCapiHash = 9,         ///< QXXCAPI_Hash
    kCapiKeyPair = 10,     ///< QXXCAPI_KeyPair
    kCapiDoubleHash = 14,  ///< QXXCAPI_DoubleHash
};

struct QXXCAPIHandle;
struct QXXCAPIKeyOps;

/// The operations of one type of object. `sign` and `verify` are NULL where the type has no signature.
struct QXXCAPIASN1Method {
    int (*encode)(QXXCAPIHandle* handle, QXXCryptBlob* out, unsigned flags, int extra);
    int (*decode)(QXXCAPIHandle** out, const char* data, int length, unsigned flags, int extra);
    int (*sign)(QXXCAPIHandle* handle, const QXXCAPIHandle* hKey, int hashId);
    int (*verify)(const QXXCAPIHandle* handle, const QXXCAPIHandle* hKey);
    int (*free)(QXXCAPIHandle* handle);
};

struct QXXCAPIHandle {
    QXXCAPIHandleType type;
    void* object;
    const QXXCAPIASN1Method* method;  ///< NULL for stores, hashes and key pairs.
    union {
        const QXXCAPIKeyOps* keyOps;  ///< Keys.
        QXXCryptBlob* der;            ///< A PKCS#7 message, once it has been decoded or encoded.
    };
};

/// A new handle that owns `object`. On kOutOfMemory the object is still the caller's.
int qxxCAPICreateHandle(QXXCAPIHandle** out, QXXCAPIHandleType type, void* object,
                        const QXXCAPIASN1Method* method, const QXXCAPIKeyOps* keyOps);

/// Frees the handle and its object. NULL does nothing.
int QXXCAPI_FreeHandle(QXXCAPIHandle* handle);

using CapiHandlePtr = Owned<QXXCAPIHandle, QXXCAPI_FreeHandle>;

/// Checks a handle argument and lends its object.
template <class T>
int unwrap(const QXXCAPIHandle* handle, QXXCAPIHandleType type, T*& object) {
    if (!handle || !handle->object) return kBadArgument;
    if (handle->type != type) return kWrongHandleType;
    object = static_cast<T*>(handle->object);
    return kOk;
}

/// Moves the object into a new handle with its tables; on failure it is freed.
template <class T, class Free>
int wrap(std::unique_ptr<T, Free> object, QXXCAPIHandleType type, const QXXCAPIASN1Method* method,
         QXXCAPIHandle** out, const QXXCAPIKeyOps* keyOps = nullptr) {
    QX_TRY(qxxCAPICreateHandle(out, type, const_cast<std::remove_const_t<T>*>(object.get()), method, keyOps));
    std::ignore = object.release();
    return kOk;
}

}  // namespace vela
