// DES and triple DES without a handle, for data in old formats.
#pragma once

#include <openssl/des.h>

#include <cstdint>

#include "toolkit/keys/cipher_key.h"

namespace vela {

inline constexpr int kDesBlockSize = 8;

/// Ignores the parity bits of the key.
void qxxCrypt_DESKeySchedule(const std::uint8_t key[kDesKeySize], DES_key_schedule* schedule);

/// Encrypts or decrypts one block, given and returned as its two big-endian halves.
void qxxCrypt_DESBlock(std::uint32_t left, std::uint32_t right, std::uint32_t out[2],
                       DES_key_schedule* schedule, int encrypt);

/// Two-key triple DES in CBC mode, without padding. The IV becomes the last block of the input.
/// kBadArgument unless the input is whole blocks.
int qxxCrypt_DES2CBCDecrypt(const std::uint8_t key[2 * kDesKeySize], std::uint8_t iv[kDesBlockSize],
                            std::uint8_t* out, const std::uint8_t* in, int length);

/// DES in CBC or ECB mode for a key of 8 bytes, triple DES in CBC mode for one of 16 or 24, into a new block
/// for qxxCrypt_free. Encryption adds padding, and decryption leaves it in place. Either direction fails
/// with kEncryptionFailed.
int qxxCrypt_DESCrypt(int cbc, const void* key, int keyLength, const void* iv, int reserved, const void* in,
                      int inLength, std::uint8_t** out, int* outLength, int encrypt);

}  // namespace vela
