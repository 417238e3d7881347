/*
 * Releases the records behind the handles that have no method table. Hashes and keys go before the
 * provider context that they were made in, and the record's block goes last. Members that are
 * still 0 are skipped, so a partly filled record can be freed too.
 */
#include "qxcapi/handle_records.h"

#include "qxcapi/memory.h"
#include "qxcapi/provider.h"

namespace vela {

void qxxCAPI_FreeStoreList(QXXCAPI_StoreList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) CertCloseStore(list->stores[i], 0);
    qxxCAPI_free(list->stores);
    qxxCAPI_free(list);
}

void freeHash(QXXCAPI_Hash* record) {
    if (!record) return;
    if (record->hash) CryptDestroyHash(record->hash);
    qxxCAPIReleaseContext(record->provider);
    qxxCAPI_free(record);
}

void freeKeyPair(QXXCAPI_KeyPair* record) {
    if (!record) return;
    if (record->key) CryptDestroyKey(record->key);
    qxxCAPIReleaseContext(record->provider);
    qxxCAPI_free(record);
}

void freeDoubleHash(QXXCAPI_DoubleHash* record) {
    if (!record) return;
    // Each slot is tested alone, so a record with one hash made still releases that one.
    for (const HCRYPTHASH hash : record->hashes) {
        if (hash) CryptDestroyHash(hash);
    }
    qxxCAPIReleaseContext(record->provider);
    qxxCAPI_free(record);
}

}  // namespace vela
