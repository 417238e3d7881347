// The little DER that RSA keys and ECDSA signatures need. A function that takes a cursor moves it past what
// it read or wrote; a read that fails leaves it alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "support/bytes.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/der.h"

namespace vela {

inline constexpr int kDerUniversal = 0;
inline constexpr int kDerInteger = 2;
inline constexpr int kDerSequence = 16;

/// The bits of qxxCAPI_ASN1_getObject's result.
inline constexpr int kDerIndefiniteBit = 0x01;
inline constexpr int kDerConstructedBit = 0x20;

/// How an element is written. The indefinite form applies to a length of 0 only.
enum DerForm : int { kDerPrimitive, kDerConstructed, kDerIndefinite };

/// The flag that makes an INTEGER negative.
inline constexpr int kDerNegative = 0x100;

/// Reads an identifier and a length from the `remaining` bytes. kDerBadHeader when they are cut short or
/// malformed, or announce more content than remains.
int qxxCAPI_ASN1_getObject(const std::uint8_t** cursor, int* length, int* tag, int* tagClass, int remaining);

/// The size of an element with `length` bytes of content; in the indefinite form, with its end marker.
int qxxCAPI_ASN1_objectSize(DerForm form, int length, int tag);

/// Writes an identifier and a length.
void qxxCAPI_ASN1_putObject(std::uint8_t** cursor, DerForm form, int length, int tag, int tagClass);
void qxxCAPI_ASN1_putLength(std::uint8_t** cursor, int length);

// The next two give an INTEGER's magnitude, big-endian and by the blob rule, and return its length, or -1.

/// From the `length` bytes of its content.
int qxxCAPI_c2iInteger(QXXCryptBlob* out, const std::uint8_t** cursor, int length);
/// From the whole element.
int qxxCAPI_ASN1_getInteger(const std::uint8_t** cursor, int remaining, QXXCryptBlob* out);

// The next two take a big-endian magnitude, which may have leading zeros, and return the size of its shortest
// encoding, or -1. They write it unless `cursor` is NULL.

/// The content alone.
int qxxCAPI_i2cInteger(int flags, const std::uint8_t* magnitude, int length, std::uint8_t** cursor);
/// The whole element.
int qxxCAPI_ASN1_putInteger(int flags, const std::uint8_t* magnitude, int length, std::uint8_t** cursor);

/// The magnitudes of the first `count` members of a SEQUENCE; nothing unless they are INTEGERs of 0 or more.
std::optional<std::vector<SecretBytes>> decodeIntegerSequence(ByteView der, std::size_t count);

/// A SEQUENCE of INTEGERs with these magnitudes.
SecretBytes encodeIntegerSequence(std::initializer_list<ByteView> magnitudes);

}  // namespace vela
