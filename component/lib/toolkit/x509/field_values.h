// The numbers and times that the builders are given as text.
#pragma once

#include <openssl/asn1.h>

#include <cstdint>
#include <string_view>

#include "support/bytes.h"
#include "support/owned.h"

namespace vela {

using IntegerPtr = Owned<ASN1_INTEGER, ASN1_INTEGER_free>;
using TimePtr = Owned<ASN1_TIME, ASN1_TIME_free>;

/// The text of qxxCrypt_ASN1TimeToText as a GeneralizedTime, or with a year of two digits as a UTCTime.
/// kBadArgument for NULL, kMalformedData for any other text.
int timeFromText(const char* text, TimePtr& out);

/// A serial number from its hex digits. kBadArgument without any, kBufferTooSmall for more than 1024 bytes,
/// kMalformedData for another character.
int serialFromText(const char* text, IntegerPtr& out);

/// Gives the integer the value of unsigned big-endian bytes.
int qxxCrypt_SetIntegerBytes(ASN1_INTEGER* integer, ByteView bytes);

/// Upper-case digit pairs and a NUL, with `separator` between the pairs if it is above 0. kBufferTooSmall
/// writes nothing.
int qxxCrypt_BytesToHexText(const void* bytes, int length, char* buffer, int capacity, int separator);

inline constexpr int kHexTooLong = -1;
inline constexpr int kHexBadDigit = -2;

/// Reads hex digits; of an odd number, the first stands alone. The count of bytes, or one of the two above.
int qxxCryptX_HexToBytes(const char* text, int length, std::uint8_t* out, int capacity);

}  // namespace vela
