/*
 * Wraps the base64 and hex primitives for callers that pass an output as a pointer and a length.
 * throughBlob turns that pair into a QXXCryptBlob, runs the coder on it and copies the outcome
 * back, so the coders themselves deal with one blob. The flat base64 encoder reuses the blob
 * version.
 */
#include "toolkit/core/coders.h"

#include <algorithm>

#include "support/base64.h"
#include "support/guard.h"
#include "support/hex.h"

namespace vela {
namespace {

// With kAlwaysNew the incoming *data and *size are not read, so they may hold anything.
enum class Buffer { kCallersIfGiven, kAlwaysNew };

/// Lets `produce` fill an output that the caller gave as a pointer and a length.
template <class Unit, class Produce>
int throughBlob(Unit** data, int* size, Buffer buffer, Produce produce) {
    return guarded([&] {
        if (!data || !size) return kBadArgument;
        QXXCryptBlob blob;
        if (buffer == Buffer::kCallersIfGiven && *data)
            blob = {*size, reinterpret_cast<std::uint8_t*>(*data)};
        const int result = produce(blob);
        // A buffer that was made goes to the caller, also with a failure that came after it.
        const bool made = buffer == Buffer::kAlwaysNew && blob.data;
        if (result == kOk || made) *data = reinterpret_cast<Unit*>(blob.data);
        // On kBufferTooSmall the pointer stays and the size alone changes: an 8-byte result for a
        // 4-byte buffer sets *size to 8. Other failures leave both outputs alone unless a new
        // block was made.
        if (result == kOk || made || result == kBufferTooSmall) *size = blob.length;
        return result;
    });
}

int encodeBase64(const void* bytes, int length, Base64Layout layout, QXXCryptBlob& out) {
    if (!isRange(bytes, length)) return kBadArgument;
    return writeBlob(out, bytesOf(base64Encode(bytesOf(bytes, length), layout)));
}

}  // namespace

int decodeBase64(std::string_view text, QXXCryptBlob& out) {
    const auto bytes = base64Decode(text, Base64Reading::kToolkit);
    return bytes ? writeBlob(out, *bytes) : kBadBase64;
}

int qxxCrypt_Base64Decode(const char* text, int length, std::uint8_t** data, int* size) {
    return throughBlob(data, size, Buffer::kCallersIfGiven, [&](QXXCryptBlob& out) {
        return isRange(text, length) ? decodeBase64(textOf(text, length), out) : kBadArgument;
    });
}

int qxxCrypt_Base64Encode(const void* bytes, int length, char** text, int* size) {
    return throughBlob(text, size, Buffer::kCallersIfGiven, [&](QXXCryptBlob& out) {
        return encodeBase64(bytes, length, Base64Layout::kLines, out);
    });
}

int qxxCrypt_Base64EncodeFlat(const void* bytes, int length, char** text, int* size) {
    return throughBlob(text, size, Buffer::kCallersIfGiven,
                       [&](QXXCryptBlob& out) { return qxxCrypt_Base64EncodeBlob(bytes, length, &out); });
}

int qxxCrypt_Base64EncodeBlob(const void* bytes, int length, QXXCryptBlob* out) {
    return guarded(
        [&] { return out ? encodeBase64(bytes, length, Base64Layout::kFlat, *out) : kBadArgument; });
}

int QXXCrypt_HexDecode(const char* text, int length, std::uint8_t** data, int* size) {
    return throughBlob(data, size, Buffer::kAlwaysNew, [&](QXXCryptBlob& out) {
        if (!text || length < 0 || length % 2 != 0) return kBadArgument;
        // A bad digit ends the bytes, but not the buffer, which holds zeros after them.
        const std::string_view digits = textOf(text, length);
        const auto bad = std::ranges::find_if(digits, [](char c) { return hexDigitValue(c) < 0; });
        // Rounding down to a whole pair drops a half-read byte. For "123G" bad is at 3 and good is
        // 2, so one byte, 12, is decoded and resize adds a zero byte; the caller gets 12 00 with
        // kBadHex.
        const auto good = static_cast<std::size_t>(bad - digits.begin()) / 2 * 2;
        // The prefix has an even number of digits and no bad one, which is why value() is taken
        // unchecked.
        SecretBytes bytes = hexDecode(digits.substr(0, good)).value();
        bytes.resize(digits.size() / 2);
        // Written before the verdict, so the block exists when kBadHex is returned and throughBlob
        // can hand it out.
        QX_TRY(writeBlob(out, bytes));
        return bad == digits.end() ? kOk : kBadHex;
    });
}

int QXXCrypt_HexEncode(const void* bytes, int length, char** text, int* size) {
    return throughBlob(text, size, Buffer::kAlwaysNew, [&](QXXCryptBlob& out) {
        if (!bytes || length < 0) return kBadArgument;
        return writeBlob(out, bytesOf(hexEncode(bytesOf(bytes, length))));
    });
}

int qxxCrypt_HexDigitValue(int character) {
    const int value = hexDigitValue(character);
    return value < 0 ? kBadHex : value;
}

}  // namespace vela
