// The objects of the handles that have no method table. Each is a block from qxxCAPI_malloc.
#pragma once

#include <windows.h>

#include <wincrypt.h>

namespace vela {

struct QXXCAPI_StoreList {
    int count;
    HCERTSTORE* stores;  ///< A block of its own.
};

struct QXXCAPI_Hash {
    HCRYPTPROV provider;
    HCRYPTHASH hash;
};

struct QXXCAPI_KeyPair {
    HCRYPTPROV provider;
    HCRYPTKEY key;
};

struct QXXCAPI_DoubleHash {
    HCRYPTPROV provider;
    HCRYPTHASH hashes[2];
};

// Each releases what the record holds, and then the record. NULL does nothing.

void qxxCAPI_FreeStoreList(QXXCAPI_StoreList* list);
void freeHash(QXXCAPI_Hash* record);
void freeKeyPair(QXXCAPI_KeyPair* record);
void freeDoubleHash(QXXCAPI_DoubleHash* record);

}  // namespace vela
