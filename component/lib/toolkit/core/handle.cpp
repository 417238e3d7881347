/*
 * Creates, checks and frees the typed handles. What a handle holds is settled by its type tag
 * together with its method table: a table brings its own free function, while stores, hashes and
 * ciphers have none and are freed here by tag. The accessors run checkHandle before they lend a
 * field.
 */
#include "toolkit/core/handle.h"

#include <openssl/evp.h>
#include <openssl/x509_vfy.h>

#include "support/log.h"
#include "toolkit/core/cipher_context.h"
#include "toolkit/core/memory.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

int refuseType(const char* name, QXXCryptHandleType type, CallSite site) {
    logAt(kLogDebug, LogTiming::kPlain, kLogSource, site, "%s %X type mismatch", name, type);
    return kWrongHandleType;
}

}  // namespace

int qxxCryptCreateHandle(QXXCryptHandle** out, QXXCryptHandleType type, void* object,
                         const QXXCryptASN1Method* method, const QXXCryptKeyOps* keyOps) {
    if (!out) return kBadArgument;
    auto* handle = static_cast<QXXCryptHandle*>(qxxCrypt_malloc(sizeof(QXXCryptHandle)));
    if (!handle) return kOutOfMemory;
    *handle = {type, object, method, {keyOps}};
    *out = handle;
    return kOk;
}

void QXXCrypt_FreeHandle(QXXCryptHandle* handle) {
    if (!handle) return;
    if (handle->method) {
        // The table's function is expected to free the handle along with the object, as
        // freeHandleOf does, so qxxCrypt_free must not follow.
        if (handle->method->free) handle->method->free(handle);
        return;
    }
    // Tag 10 is shared with OCSP requests, but those have a method table and do not get here, so
    // it means a cipher.
    switch (handle->type) {
        case kHandleStore: X509_STORE_free(static_cast<X509_STORE*>(handle->object)); break;
        case kHandleHash: EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(handle->object)); break;
        case kHandleCipher: delete static_cast<QXXCryptCipherContext*>(handle->object); break;
        default: break;
    }
    qxxCrypt_free(handle);
}

int checkHandle(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type, CallSite site) {
    if (!handle || !handle->object) {
        logAt(kLogDebug, LogTiming::kPlain, kLogSource, site, "%s %X is NULL", name, type);
        return kBadArgument;
    }
    return handle->type == type ? kOk : refuseType(name, type, site);
}

int checkHandle(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type,
                const QXXCryptASN1Method* method, CallSite site) {
    QX_TRY(checkHandle(handle, name, type, site));
    // The tag alone is not enough: a cipher handle also carries 10, and its NULL table tells it
    // from an OCSP request.
    return handle->method == method ? kOk : refuseType(name, type, site);
}

int qxxCrypt_GetHandleObject(void** object, const QXXCryptHandle* handle, QXXCryptHandleType type) {
    if (!object) return kBadArgument;
    QX_TRY(checkHandle(handle, "pHandle", type));
    *object = handle->object;
    return kOk;
}

int qxxCrypt_GetHandleExtra(const void** extra, const QXXCryptHandle* handle, QXXCryptHandleType type) {
    if (!extra) return kBadArgument;
    // Once this passes, type is also the handle's own tag, so it can pick the union member to
    // read.
    QX_TRY(checkHandle(handle, "pHandle", type));
    *extra = type == kHandlePkcs12 ? static_cast<const void*>(handle->p12Lists) : handle->keyOps;
    return *extra ? kOk : kBadArgument;
}

}  // namespace vela
