#include "qxcapi/der.h"

#include <algorithm>
#include <bit>

#include "support/guard.h"

namespace vela {
namespace {

constexpr int kClassMask = 0xC0;
constexpr int kHighTag = 0x1F;
constexpr int kTagDigitBits = 7;
constexpr int kTagDigitMask = 0x7F;
constexpr int kMoreTagDigits = 0x80;
constexpr int kLongLength = 0x80;
constexpr int kEndMarkerSize = 2;
constexpr int kByteBits = 8;
constexpr std::uint8_t kPlusSign = 0x00;
constexpr std::uint8_t kMinusSign = 0xFF;

int digitCount(int value, int digitBits) {
    return (static_cast<int>(std::bit_width(static_cast<unsigned>(value))) + digitBits - 1) / digitBits;
}

void put(std::uint8_t** cursor, int byte) {
    *(*cursor)++ = static_cast<std::uint8_t>(byte);
}

/// The content of the universal element that `der` begins with, if it has this tag and these result bits.
std::optional<ByteView> contentOf(ByteView der, int wantedTag, int wantedBits) {
    const std::uint8_t* cursor = der.data();
    int length = 0;
    int tag = 0;
    int tagClass = 0;
    const int bits = qxxCAPI_ASN1_getObject(&cursor, &length, &tag, &tagClass, lengthOf(der));
    if (bits != wantedBits || tag != wantedTag || tagClass != kDerUniversal) return std::nullopt;
    return ByteView{cursor, static_cast<std::size_t>(length)};
}

bool isNegative(ByteView content) {
    return !content.empty() && static_cast<std::int8_t>(content.front()) < 0;
}

/// Two's complement.
void negate(SecretBytes& number) {
    bool carry = true;
    for (auto byte = number.rbegin(); byte != number.rend(); ++byte) {
        *byte = static_cast<std::uint8_t>(~*byte + carry);
        carry = carry && *byte == 0;
    }
}

SecretBytes magnitudeOf(ByteView content) {
    SecretBytes magnitude(content.begin(), content.end());
    if (isNegative(content)) negate(magnitude);
    if (magnitude.size() > 1 && magnitude.front() == 0) magnitude.erase(magnitude.begin());
    return magnitude;
}

SecretBytes integerContent(ByteView magnitude, bool negative) {
    SecretBytes content(magnitude.size() + 1, kPlusSign);
    std::ranges::copy(magnitude, content.begin() + 1);
    if (negative) negate(content);
    // DER allows a sign byte only where the next byte would tell another sign.
    ByteView shortest = content;
    while (shortest.size() > 1 &&
           shortest.front() == (isNegative(shortest.subspan(1)) ? kMinusSign : kPlusSign))
        shortest = shortest.subspan(1);
    return {shortest.begin(), shortest.end()};
}

}  // namespace

int qxxCAPI_ASN1_getObject(const std::uint8_t** cursor, int* length, int* tag, int* tagClass, int remaining) {
    return qxxCrypt_ASN1_getHeader(cursor, length, tag, tagClass, remaining);
}

int qxxCAPI_ASN1_objectSize(DerForm form, int length, int tag) {
    const int identifierSize = 1 + (tag < kHighTag ? 0 : digitCount(tag, kTagDigitBits));
    const int lengthSize = 1 + (length < kLongLength ? 0 : digitCount(length, kByteBits));
    return identifierSize + lengthSize + (form == kDerIndefinite && length == 0 ? kEndMarkerSize : length);
}

void qxxCAPI_ASN1_putObject(std::uint8_t** cursor, DerForm form, int length, int tag, int tagClass) {
    const int constructedBit = form == kDerPrimitive ? 0 : kDerConstructedBit;
    put(cursor, (tagClass & kClassMask) | constructedBit | std::min(tag, kHighTag));
    if (tag >= kHighTag) {
        for (int digit = digitCount(tag, kTagDigitBits) - 1; digit >= 0; --digit)
            put(cursor, (tag >> digit * kTagDigitBits & kTagDigitMask) | (digit > 0 ? kMoreTagDigits : 0));
    }
    if (form == kDerIndefinite && length == 0) return put(cursor, kLongLength);
    qxxCAPI_ASN1_putLength(cursor, length);
}

void qxxCAPI_ASN1_putLength(std::uint8_t** cursor, int length) {
    if (length < kLongLength) return put(cursor, length);
    const int count = digitCount(length, kByteBits);
    put(cursor, kLongLength | count);
    for (int byte = count - 1; byte >= 0; --byte) put(cursor, length >> byte * kByteBits);
}

int qxxCAPI_c2iInteger(QXXCryptBlob* out, const std::uint8_t** cursor, int length) {
    return guardedOr(-1, [&] {
        if (!out || !cursor || !isRange(*cursor, length)) return -1;
        if (writeBlob(*out, magnitudeOf(bytesOf(*cursor, length)), Shortfall::kKeepLength) != kOk) return -1;
        *cursor += length;
        return out->length;
    });
}

int qxxCAPI_ASN1_getInteger(const std::uint8_t** cursor, int remaining, QXXCryptBlob* out) {
    const auto content = cursor ? contentOf(bytesOf(*cursor, remaining), kDerInteger, 0) : std::nullopt;
    if (!content) return -1;
    const std::uint8_t* at = content->data();
    const int length = qxxCAPI_c2iInteger(out, &at, lengthOf(*content));
    if (length >= 0) *cursor = at;
    return length;
}

int qxxCAPI_i2cInteger(int flags, const std::uint8_t* magnitude, int length, std::uint8_t** cursor) {
    return guardedOr(-1, [&] {
        if (!isRange(magnitude, length)) return -1;
        const SecretBytes content = integerContent(bytesOf(magnitude, length), flags & kDerNegative);
        if (cursor) *cursor = std::ranges::copy(content, *cursor).out;
        return lengthOf(content);
    });
}

int qxxCAPI_ASN1_putInteger(int flags, const std::uint8_t* magnitude, int length, std::uint8_t** cursor) {
    const int contentSize = qxxCAPI_i2cInteger(flags, magnitude, length, nullptr);
    if (contentSize < 0) return -1;
    if (cursor) {
        qxxCAPI_ASN1_putObject(cursor, kDerPrimitive, contentSize, kDerInteger, kDerUniversal);
        if (qxxCAPI_i2cInteger(flags, magnitude, length, cursor) < 0) return -1;
    }
    return qxxCAPI_ASN1_objectSize(kDerPrimitive, contentSize, kDerInteger);
}

std::optional<std::vector<SecretBytes>> decodeIntegerSequence(ByteView der, std::size_t count) {
    auto members = contentOf(der, kDerSequence, kDerConstructedBit);
    if (!members) return std::nullopt;
    std::vector<SecretBytes> magnitudes;
    while (magnitudes.size() < count) {
        const auto content = contentOf(*members, kDerInteger, 0);
        if (!content || content->empty() || isNegative(*content)) return std::nullopt;
        magnitudes.push_back(magnitudeOf(*content));
        members = members->subspan(content->data() + content->size() - members->data());
    }
    return magnitudes;
}

SecretBytes encodeIntegerSequence(std::initializer_list<ByteView> magnitudes) {
    const auto putAll = [&](std::uint8_t** cursor) {
        int total = 0;
        for (const ByteView magnitude : magnitudes) {
            const int size = qxxCAPI_ASN1_putInteger(0, magnitude.data(), lengthOf(magnitude), cursor);
            if (size < 0) throw std::bad_alloc{};
            total += size;
        }
        return total;
    };
    const int length = putAll(nullptr);
    SecretBytes der(qxxCAPI_ASN1_objectSize(kDerConstructed, length, kDerSequence));
    std::uint8_t* cursor = der.data();
    qxxCAPI_ASN1_putObject(&cursor, kDerConstructed, length, kDerSequence, kDerUniversal);
    putAll(&cursor);
    return der;
}

}  // namespace vela
