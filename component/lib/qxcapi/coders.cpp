#include "qxcapi/coders.h"

#include "qxcapi/failure.h"
#include "support/hex.h"
#include "toolkit/core/coders.h"
#include "toolkit/core/pem.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPICoder";

void terminateIfRoom(std::uint8_t* data, int length, int capacity) {
    if (length < capacity) data[length] = 0;
}

}  // namespace

int qxbase64_encode(const void* bytes, int length, char** text, int* size) {
    return guarded(kLogSource, [&] { return qxxCrypt_Base64Encode(bytes, length, text, size); });
}

int qxbase64_decode(const char* text, int length, std::uint8_t** data, int* size) {
    return guarded(kLogSource, [&] {
        if (!data || !size) return kBadArgument;
        const int capacity = *data ? *size : 0;
        QX_TRY(qxxCrypt_Base64Decode(text, length, data, size));
        terminateIfRoom(*data, *size, capacity);
        return kOk;
    });
}

int qxpem_decode(const char* text, int length, QXXCryptBlob* out, const char* labels) {
    return guarded(kLogSource, [&] {
        if (!isRange(text, length) || !out) return kBadArgument;
        const int capacity = out->data ? out->length : 0;
        QX_TRY(decodePem(textOf(text, length), textOf(labels), *out));
        terminateIfRoom(out->data, out->length, capacity);
        return kOk;
    });
}

int QXXCAPI_Encode(const void* bytes, int length, QXXCryptBlob* out, const char* label) {
    return guarded(kLogSource, [&] {
        if (!isRange(bytes, length) || !out) return kBadArgument;
        QXXCryptBlob text = *out;
        const int result = encodePem(bytesOf(bytes, length), textOf(label), text);
        if (result == kOk || !textOf(label).empty()) *out = text;
        return result;
    });
}

int qxhex_decode(const char* text, int length, std::uint8_t** data, int* size) {
    return guarded(kLogSource, [&] {
        if (!data) return kBadArgument;
        *data = nullptr;
        return length < 0 ? kBadArgument : QXXCrypt_HexDecode(text, length - length % 2, data, size);
    });
}

int qxhex_digit(int character) {
    return hexDigitValue(character);
}

}  // namespace vela
