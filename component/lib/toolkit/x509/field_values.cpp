/*
 * Converts between text and the ASN.1 times and integers of certificates. A serial number passes
 * from serialFromText through qxxCryptX_HexToBytes into a fixed buffer, and then through
 * qxxCrypt_SetIntegerBytes, which brings it into the form that DER wants.
 */
#include "toolkit/x509/field_values.h"

#include <algorithm>
#include <array>
#include <string>

#include "support/guard.h"
#include "support/hex.h"

namespace vela {
namespace {

// Fourteen digits and an offset of five characters; with a year of two digits, twelve and five.
constexpr std::size_t kGeneralizedTimeLength = 19;
constexpr std::size_t kUtcTimeLength = 17;
constexpr std::string_view kNoOffset = "0000";

constexpr int kLongestSerial = 1024;

}  // namespace

int timeFromText(const char* text, TimePtr& out) {
    if (!text) return kBadArgument;
    std::string time = text;
    if (time.size() != kGeneralizedTimeLength && time.size() != kUtcTimeLength) return kMalformedData;
    const auto parse =
        time.size() == kUtcTimeLength ? ASN1_UTCTIME_set_string : ASN1_GENERALIZEDTIME_set_string;
    // DER wants UTC written as "Z", so the sign and the zeros go: "20300102030405+0000" becomes
    // "20300102030405Z". Must come after the parser is chosen, which goes by the original length.
    if (time.ends_with(kNoOffset)) time.replace(time.size() - kNoOffset.size() - 1, time.npos, "Z");
    // Replaced before the parse, so the old time is gone even if that fails.
    out.reset(ASN1_TIME_new());
    if (!out) return kOutOfMemory;
    return parse(out.get(), time.c_str()) ? kOk : kMalformedData;
}

int serialFromText(const char* text, IntegerPtr& out) {
    if (textOf(text).empty()) return kBadArgument;
    std::array<std::uint8_t, kLongestSerial> bytes{};
    const int count = qxxCryptX_HexToBytes(text, lengthOf(textOf(text)), bytes.data(), kLongestSerial);
    if (count < 0) return count == kHexTooLong ? kBufferTooSmall : kMalformedData;
    out.reset(ASN1_INTEGER_new());
    // Also reports a failed ASN1_INTEGER_new, as it checks for NULL.
    return qxxCrypt_SetIntegerBytes(out.get(), bytesOf(bytes.data(), count));
}

int qxxCrypt_SetIntegerBytes(ASN1_INTEGER* integer, ByteView bytes) {
    // OpenSSL would encode leading zeros, which is not DER, and then refuse to decode them.
    while (bytes.size() > 1 && bytes.front() == 0) bytes = bytes.subspan(1);
    return integer && ASN1_STRING_set(integer, bytes.data(), lengthOf(bytes)) ? kOk : kOutOfMemory;
}

int qxxCrypt_BytesToHexText(const void* bytes, int length, char* buffer, int capacity, int separator) {
    return guarded([&] {
        if (!isRange(bytes, length) || !buffer) return kBadArgument;
        std::string text;
        for (const std::uint8_t& byte : bytesOf(bytes, length)) {
            if (separator > 0 && !text.empty()) text += static_cast<char>(separator);
            text += hexEncode({&byte, 1});
        }
        // 0A FF with ':' gives "0A:FF", five characters, and needs a capacity of 6 for the NUL.
        if (lengthOf(text) >= capacity) return kBufferTooSmall;
        std::copy_n(text.c_str(), text.size() + 1, buffer);
        return kOk;
    });
}

int qxxCryptX_HexToBytes(const char* text, int length, std::uint8_t* out, int capacity) {
    return guardedOr(kHexTooLong, [&] {
        if (!isRange(text, length)) return kHexBadDigit;
        // Half the digits, rounded up: three digits need 3 - 1 = 2 bytes, and "ABC" gives 0A BC.
        // Checked before decoding, so a text that is too long is reported as such even if it holds
        // a bad digit.
        if (!isRange(out, capacity) || length - length / 2 > capacity) return kHexTooLong;
        const auto bytes = hexDecodeNumber(textOf(text, length));
        if (!bytes) return kHexBadDigit;
        std::ranges::copy(*bytes, out);
        return lengthOf(*bytes);
    });
}

}  // namespace vela
