/*
 * Walks DER headers by hand, without OpenSSL. qxxCrypt_DERStep reads a header through
 * qxxCrypt_ASN1_getHeader, which takes the identifier itself and leaves the length to
 * qxxCrypt_ASN1_getLength. Each level works on a copy of the cursor and stores it back on success,
 * so a refusal leaves the caller's position unchanged.
 */
#include "toolkit/core/der.h"

#include <limits>

namespace vela {
namespace {

constexpr std::uint8_t kLongForm = 0x80;
constexpr int kMostLengthOctets = 4;

constexpr std::uint8_t kClassBits = 0xC0;
constexpr std::uint8_t kConstructed = 0x20;
constexpr std::uint8_t kTagBits = 0x1F;
constexpr std::uint8_t kMoreFollows = 0x80;
constexpr int kGroupBits = 7;

/// Reads a tag number in its long form; false when it is cut short or does not fit an int.
bool readLongTag(const std::uint8_t*& at, const std::uint8_t* end, int& tag) {
    // The bound is tested before the shift, so seven more bits cannot overflow an int. After an
    // identifier with all tag bits set, 81 00 gives 1, then 1 << 7 | 0 = 128.
    for (tag = 0; at != end && tag <= std::numeric_limits<int>::max() >> kGroupBits;) {
        const std::uint8_t group = *at++;
        tag = tag << kGroupBits | (group & ~kMoreFollows);
        if (!(group & kMoreFollows)) return true;
    }
    return false;
}

}  // namespace

int qxxCrypt_ASN1_getLength(const std::uint8_t** cursor, int* indefinite, int* length, int remaining) {
    if (!cursor || !*cursor || !indefinite || !length || remaining < 1) return 0;
    const std::uint8_t* at = *cursor;
    const std::uint8_t first = *at++;

    std::uint32_t value = first;
    if (first >= kLongForm) {
        const int octets = first - kLongForm;
        // remaining counts the first octet too, hence >=: 82 01 00 needs three bytes and yields
        // 256. 80 has no octets to read and gives 0, the indefinite form.
        if (octets > kMostLengthOctets || octets >= remaining) return 0;
        value = 0;
        for (int i = 0; i < octets; ++i) value = value << 8 | *at++;
        if (value > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return 0;
    }
    *indefinite = first == kLongForm;
    *length = static_cast<int>(value);
    *cursor = at;
    return 1;
}

int qxxCrypt_ASN1_getHeader(const std::uint8_t** cursor, int* length, int* tag, int* tagClass,
                            int remaining) {
    if (!cursor || !*cursor || !length || !tag || !tagClass || remaining < 1) return kDerBadHeader;
    const std::uint8_t* at = *cursor;
    const std::uint8_t* const end = at + remaining;
    const std::uint8_t identifier = *at++;
    *tagClass = identifier & kClassBits;
    *tag = identifier & kTagBits;
    if (*tag == kTagBits && !readLongTag(at, end, *tag)) return kDerBadHeader;

    int indefinite = 0;
    if (!qxxCrypt_ASN1_getLength(&at, &indefinite, length, static_cast<int>(end - at)) ||
        *length > end - at) {
        return kDerBadHeader;
    }
    *cursor = at;
    // At most 0x21, so the result cannot be mistaken for kDerBadHeader.
    return (identifier & kConstructed) | indefinite;
}

int qxxCrypt_DERStep(const std::uint8_t** cursor, int remaining, int expectedTag, int skip, int* length) {
    if (!cursor) return kDerStepFailed;
    const std::uint8_t* content = *cursor;
    int tag = 0;
    int tagClass = 0;
    // A wrong tag is found after the header was read, so *length may have changed although the
    // cursor has not.
    if (qxxCrypt_ASN1_getHeader(&content, length, &tag, &tagClass, remaining) == kDerBadHeader ||
        (expectedTag != kAnyDerTag && tag != expectedTag)) {
        return kDerStepFailed;
    }
    *cursor = skip > 0 ? content + *length : content;
    return kOk;
}

}  // namespace vela
