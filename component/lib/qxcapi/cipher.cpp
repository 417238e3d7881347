#include "qxcapi/cipher.h"

#include <algorithm>

#include "qxcapi/cng_key.h"
#include "qxcapi/failure.h"
#include "qxcapi/key_record.h"
#include "qxcapi/structure.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPICipher";
constexpr int kPaddingSize = 11;
constexpr DWORD kByteBits = 8;

/// On kBufferTooSmall, `plain` has the size that the provider asks for.
int decryptInProvider(const QXXCAPI_KeyRecord& record, ByteView cipher, SecretBytes& plain) {
    plain.assign(cipher.rbegin(), cipher.rend());
    DWORD size = lengthOf(plain);
    int result = kOk;
    if (!CryptDecrypt(record.key, 0, TRUE, 0, plain.data(), &size)) {
        callFailed(kLogSource, "CryptDecrypt");
        if (GetLastError() != ERROR_MORE_DATA) return kDecryptionFailed;
        result = kBufferTooSmall;
    }
    plain.resize(size);
    return result;
}

}  // namespace

int QXXCAPI_KeySize(const QXXCAPIHandle* hKey) {
    if (!hKey || !hKey->object || (hKey->type != kCapiPrivateKey && hKey->type != kCapiPublicKey)) return -1;
    const HCRYPTKEY key = static_cast<const QXXCAPI_KeyRecord*>(hKey->object)->key;
    DWORD bits = 0;
    DWORD room = sizeof bits;
    if (CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &room, 0))
        return static_cast<int>((bits + kByteBits - 1) / kByteBits);
    callFailed(kLogSource, "CryptGetKeyParam");
    return -1;
}

int QXXCAPI_PublicEncrypt(const QXXCAPIHandle* hKey, const void* data, int length, int /*reserved*/,
                          QXXCryptBlob* out) {
    return guarded(kLogSource, [&] {
        const QXXCAPI_KeyRecord* record = nullptr;
        QX_TRY(unwrap(hKey, kCapiPublicKey, record));
        if (!isRange(data, length) || !out) return kBadArgument;
        const int keySize = QXXCAPI_KeySize(hKey);
        if (keySize < 0) return kCallFailed;
        if (length > keySize - kPaddingSize) return kBadArgument;

        SecretBytes block(keySize);
        std::ranges::copy(bytesOf(data, length), block.begin());
        DWORD size = length;
        if (!CryptEncrypt(record->key, 0, TRUE, 0, block.data(), &size, keySize)) {
            callFailed(kLogSource, "CryptEncrypt");
            return kEncryptionFailed;
        }
        block.resize(size);
        QX_TRY(writeBlob(*out, block));
        qxxCAPIReverseBytes(out);
        return kOk;
    });
}

int QXXCAPI_PrivateDecrypt(const QXXCAPIHandle* hKey, const void* data, int length, int /*reserved*/,
                           QXXCryptBlob* out) {
    return guarded(kLogSource, [&] {
        QXXCAPI_KeyRecord* record = nullptr;
        QX_TRY(unwrap(hKey, kCapiPrivateKey, record));
        if (!data || length <= 0 || !out) return kBadArgument;
        if (out->data && out->length < length) return reserveBlob(*out, length);

        const ByteView cipher = bytesOf(data, length);
        SecretBytes plain;
        const int result = record->isCng() ? decryptWithCng(*record, cipher, plain)
                                           : decryptInProvider(*record, cipher, plain);
        if (result == kBufferTooSmall) out->length = lengthOf(plain);
        QX_TRY(result);
        plain.push_back(0);
        QX_TRY(writeBlob(*out, plain));
        --out->length;
        return kOk;
    });
}

}  // namespace vela
