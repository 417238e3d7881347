// DER, without reference to what it encodes.
#pragma once

#include <cstdint>

#include "support/bytes.h"
#include "support/result.h"

namespace vela {

/// Reads one DER or BER length from the `remaining` bytes at `*cursor` and moves past it: 1, or 0 when it is
/// cut short, has more than four octets or does not fit an int. The indefinite form has length 0.
/// Whether that much content follows is for the caller to check.
int qxxCrypt_ASN1_getLength(const std::uint8_t** cursor, int* indefinite, int* length, int remaining);

inline constexpr int kDerBadHeader = 0x80;

/// Reads an identifier and a length, and moves to the content. Returns the constructed bit, plus 1 for the
/// indefinite form; or kDerBadHeader, also when the content would pass the `remaining` bytes.
int qxxCrypt_ASN1_getHeader(const std::uint8_t** cursor, int* length, int* tag, int* tagClass, int remaining);

inline constexpr int kAnyDerTag = 160;
inline constexpr int kDerStepFailed = -1;

/// Moves to the content of an element with this tag number, whatever its class, or with `skip` > 0 past it.
/// kOk, or kDerStepFailed, which leaves the cursor where it was.
int qxxCrypt_DERStep(const std::uint8_t** cursor, int remaining, int expectedTag, int skip, int* length);

/// Encodes an object with its OpenSSL encoder, such as i2d_X509, into Bytes or SecretBytes.
/// kMalformedData when it cannot be encoded.
template <class T, class Encoder, class Buffer>
int encodeDer(T* object, Encoder encoder, Buffer& der) {
    const int length = encoder(object, nullptr);
    if (length <= 0) return kMalformedData;
    der.resize(length);
    std::uint8_t* cursor = der.data();
    return encoder(object, &cursor) == length ? kOk : kMalformedData;
}

/// Decodes the start of `der` with an OpenSSL decoder, such as d2i_X509; NULL on failure.
template <class Owner, class Decoder>
Owner decodeDer(ByteView der, Decoder decoder) {
    if (der.empty()) return nullptr;
    const std::uint8_t* cursor = der.data();
    return Owner{decoder(nullptr, &cursor, lengthOf(der))};
}

}  // namespace vela
