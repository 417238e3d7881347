#include "qxcapi/structure.h"

#include <algorithm>

#include "qxcapi/failure.h"
#include "qxcapi/fetch.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPILib";

}  // namespace

BOOL qxxCAPIEncodeObject(const char* structType, const void* structInfo, std::uint8_t** out, int* length) {
    DWORD error = ERROR_INVALID_PARAMETER;
    const int result = guarded(kLogSource, [&] {
        if (!out || !length) return kBadArgument;
        SecretBytes der;
        const int encoded = encodeStructure(structType, structInfo, der);
        error = GetLastError();
        QX_TRY(encoded);
        QXXCryptBlob blob;
        QX_TRY(writeBlob(blob, der));
        *out = blob.data;
        *length = blob.length;
        return kOk;
    });
    if (result != kOk) SetLastError(result == kOutOfMemory ? ERROR_NOT_ENOUGH_MEMORY : error);
    return result == kOk;
}

int encodeStructure(const char* structType, const void* structInfo, SecretBytes& der) {
    const auto encode = [&](BYTE* buffer, DWORD* size) {
        return CryptEncodeObject(kAsnEncoding, structType, structInfo, buffer, size);
    };
    if (fetchBytes(der, encode)) return kOk;
    callFailed(kLogSource, "CryptEncodeObject");
    return kMalformedData;
}

Block<void> decodeStructure(const char* structType, ByteView der, DWORD flags) {
    auto structure = fetchBlock<void>([&](void* buffer, DWORD* size) {
        return CryptDecodeObject(kAsnEncoding, structType, der.data(), lengthOf(der), flags, buffer, size);
    });
    if (!structure) callFailed(kLogSource, "CryptDecodeObject");
    return structure;
}

void qxxCAPIReverseBytes(QXXCryptBlob* blob) {
    if (blob && blob->data && blob->length > 0) std::reverse(blob->data, blob->data + blob->length);
}

}  // namespace vela
