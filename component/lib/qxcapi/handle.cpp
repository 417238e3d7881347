/*
 * Creates and frees the tagged handles that carry the toolkit's Windows objects. Freeing goes
 * through the handle's method table if it has one; otherwise the tag selects the release function
 * for the object, and the handle's own block follows.
 */
#include "qxcapi/handle.h"

#include "qxcapi/failure.h"
#include "qxcapi/handle_records.h"
#include "qxcapi/memory.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";

}  // namespace

int qxxCAPICreateHandle(QXXCAPIHandle** out, QXXCAPIHandleType type, void* object,
                        const QXXCAPIASN1Method* method, const QXXCAPIKeyOps* keyOps) {
    return guarded(kLogSource, [&] {
        // The allocation throws before the assignment, so running out of memory leaves the
        // caller's pointer as it was.
        if (!out) return kBadArgument;
        *out = allocateZeroed<QXXCAPIHandle>();
        **out = {type, object, method, {keyOps}};
        return kOk;
    });
}

int QXXCAPI_FreeHandle(QXXCAPIHandle* handle) {
    if (!handle) return kOk;
    // The table's function has to free the handle block as well as the object, because nothing
    // here runs after it.
    if (handle->method) return handle->method->free(handle);
    void* object = handle->object;
    switch (handle->type) {
        case kCapiCertificate: CertFreeCertificateContext(static_cast<PCCERT_CONTEXT>(object)); break;
        case kCapiStoreList: qxxCAPI_FreeStoreList(static_cast<QXXCAPI_StoreList*>(object)); break;
        case kCapiHash: freeHash(static_cast<QXXCAPI_Hash*>(object)); break;
        case kCapiKeyPair: freeKeyPair(static_cast<QXXCAPI_KeyPair*>(object)); break;
        case kCapiDoubleHash: freeDoubleHash(static_cast<QXXCAPI_DoubleHash*>(object)); break;
        default: break;
    }
    qxxCAPI_free(handle);
    return kOk;
}

}  // namespace vela
