/*
 * Creates key records, loads their CNG functions on first need, and frees them. Freeing releases
 * the keys and the context first, unless the record only borrows them, and then the function table
 * and the block.
 */
#include "qxcapi/key_record.h"

#include "qxcapi/failure.h"
#include "qxcapi/memory.h"
#include "qxcapi/provider.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPILib";

void releaseKeys(QXXCAPI_KeyRecord& record) {
    // A certificate's public key has the key spec of its private key, which may be any even in CNG.
    if (record.cngPublicKey && needCng(record) == kOk) record.cng->BCryptDestroyKey(record.cngPublicKey);
    // In a CNG record `provider` is a key handle, which must go to NCryptFreeObject and not be
    // released as a CryptoAPI context.
    if (record.isCng()) {
        if (record.provider && needCng(record) == kOk) record.cng->NCryptFreeObject(record.provider);
    } else {
        if (record.key) CryptDestroyKey(record.key);
        qxxCAPIReleaseContext(record.provider);
    }
}

}  // namespace

void qxxCAPI_FreeKeyRecord(QXXCAPI_KeyRecord* record) {
    if (!record) return;
    if (!record->doNotFree) releaseKeys(*record);
    // The table goes after the keys, since releasing them calls through it. It is the record's own
    // even when the keys are borrowed.
    QXCNG_Final(&record->cng);
    qxxCAPI_free(record);
}

KeyRecordPtr newKeyRecord(DWORD keySpec) {
    KeyRecordPtr record{allocateZeroed<QXXCAPI_KeyRecord>()};
    record->keySpec = keySpec;
    return record;
}

int needCng(QXXCAPI_KeyRecord& record) {
    const int result = record.cng ? kOk : QXCNG_Init(&record.cng);
    if (result != kOk) callFailed(kLogSource, "QXCNG_Init");
    return result;
}

}  // namespace vela
