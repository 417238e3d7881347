/*
 * Runs DES and triple DES on raw keys and buffers. Single blocks and two-key CBC decryption call
 * OpenSSL's DES functions directly on key schedules, while qxxCrypt_DESCrypt makes a temporary
 * cipher handle, initialises it and sends the whole message through the general encrypt and
 * decrypt helpers.
 */
#include "toolkit/keys/des.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "support/guard.h"
#include "toolkit/keys/cipher.h"

namespace vela {
namespace {

constexpr int kHalfBits = 32;

int startDes(bool cbc, ByteView key, const void* iv, bool encrypt, HandlePtr& hKey) {
    const bool single = key.size() == kDesKeySize;
    // Any key that is not 8 bytes long goes as triple DES, where QXXCrypt_CreateSymKey takes 16 or
    // 24 bytes and refuses fewer or others between; 32 bytes are cut to 24. The IV follows at
    // initialisation, so CBC is requested as kModeDefault: kModeCbc would refuse the IV length of
    // 0.
    QX_TRY(QXXCrypt_CreateSymKey(single ? kCipherDes : kCipherTripleDes, key.data(),
                                 std::min(lengthOf(key), 3 * kDesKeySize), nullptr, 0,
                                 single && !cbc ? kModeEcb : kModeDefault, outPtr(hKey)));
    return encrypt ? QXXCrypt_EncryptInit(hKey.get(), iv, nullptr, 0, 0)
                   : QXXCrypt_DecryptInit(hKey.get(), iv, nullptr, 0, nullptr, 0, kCipherNoPadding);
}

}  // namespace

void qxxCrypt_DESKeySchedule(const std::uint8_t key[kDesKeySize], DES_key_schedule* schedule) {
    DES_cblock block;
    std::copy_n(key, kDesKeySize, block);
    DES_set_key_unchecked(&block, schedule);
    wipe(block, sizeof block);
}

void qxxCrypt_DESBlock(std::uint32_t left, std::uint32_t right, std::uint32_t out[2],
                       DES_key_schedule* schedule, int encrypt) {
    // The left half is widened first, as shifting a 32-bit value by 32 is undefined. Halves
    // 0x01234567 and 0x89ABCDEF fill the block from byte 7 (0xEF) down to byte 0 (0x01), and the
    // eight shifts leave bits at zero for the reassembly.
    std::uint64_t bits = std::uint64_t{left} << kHalfBits | right;
    DES_cblock block;
    for (int i = kDesBlockSize; i-- > 0; bits >>= CHAR_BIT) block[i] = static_cast<std::uint8_t>(bits);
    DES_ecb_encrypt(&block, &block, schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    for (const std::uint8_t byte : block) bits = bits << CHAR_BIT | byte;
    out[0] = static_cast<std::uint32_t>(bits >> kHalfBits);
    out[1] = static_cast<std::uint32_t>(bits);
}

int qxxCrypt_DES2CBCDecrypt(const std::uint8_t key[2 * kDesKeySize], std::uint8_t iv[kDesBlockSize],
                            std::uint8_t* out, const std::uint8_t* in, int length) {
    if (!key || !iv || !isRange(in, length) || !isRange(out, length) || length % kDesBlockSize != 0) {
        return kBadArgument;
    }
    DES_key_schedule schedules[2];
    qxxCrypt_DESKeySchedule(key, &schedules[0]);
    qxxCrypt_DESKeySchedule(key + kDesKeySize, &schedules[1]);
    // Because OpenSSL updates the IV in place, a long message can be decrypted in consecutive
    // calls that pass the same array.
    DES_ede2_cbc_encrypt(in, out, length, &schedules[0], &schedules[1], reinterpret_cast<DES_cblock*>(iv),
                         DES_DECRYPT);
    wipe(schedules, sizeof schedules);
    return kOk;
}

int qxxCrypt_DESCrypt(int cbc, const void* key, int keyLength, const void* iv, int /*reserved*/,
                      const void* in, int inLength, std::uint8_t** out, int* outLength, int encrypt) {
    return guarded([&] {
        if (!isRange(in, inLength) || !out || !outLength) return kBadArgument;
        HandlePtr hKey;
        // Any failure of the setup, a wrong key length included, becomes kEncryptionFailed. Only
        // the message step below lets kOutOfMemory through.
        if (startDes(cbc, bytesOf(key, keyLength), iv, encrypt, hKey) != kOk) {
            std::fputs("EVP_CipherInit error\n", stdout);
            return kEncryptionFailed;
        }
        const ByteView input = bytesOf(in, inLength);
        OwnedBlob output;
        const int result = encrypt ? encryptMessage(hKey.get(), input, nullptr, 0, 0, output)
                                   : decryptMessage(hKey.get(), input, kCipherNoPadding, output);
        if (result != kOk) return result == kOutOfMemory ? result : kEncryptionFailed;
        *outLength = output.length;
        *out = output.release().data;
        return kOk;
    });
}

}  // namespace vela
