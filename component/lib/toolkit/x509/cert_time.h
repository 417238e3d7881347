// The times of certificates and CRLs. A moment is a 64-bit count of seconds since 1970, since the 32-bit
// runtime's time_t ends in 2038.
#pragma once

#include <openssl/asn1.h>

#include <cstdint>
#include <optional>

namespace vela {

/// The size of the buffer for a time text, such as "20491231235959+0000".
inline constexpr int kTimeTextSize = 20;

/// Writes a UTCTime or GeneralizedTime as year to second, then the zone. kMalformedData for anything else, a
/// fraction of a second included.
int qxxCrypt_ASN1TimeToText(const ASN1_TIME* time, int reserved, char* out);

/// Nothing when the time is missing or malformed.
std::optional<std::int64_t> momentOf(const ASN1_TIME* time);

std::int64_t currentMoment();

}  // namespace vela
