#include "toolkit/core/der.h"

#include <limits>

namespace vela {
namespace {

constexpr std::uint8_t kLongForm = 0x80;
constexpr int kMostLengthOctets = 4;

}  // namespace

int qxxCrypt_ASN1_getLength(const std::uint8_t** cursor, int* indefinite, int* length, int remaining) {
    if (!cursor || !*cursor || !indefinite || !length || remaining < 1) return 0;
    const std::uint8_t* at = *cursor;
    const std::uint8_t first = *at++;

    std::uint32_t value = first;
    if (first >= kLongForm) {
        const int octets = first - kLongForm;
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

}  // namespace vela
