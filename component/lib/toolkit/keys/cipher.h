// Symmetric encryption and decryption. A step that the cipher refuses gives kEncryptionFailed or
// kDecryptionFailed.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"
#include "toolkit/keys/cipher_key.h"

namespace vela {

/// The flag that turns block padding off. A message that ends inside a block then gives kBadArgument.
inline constexpr int kCipherNoPadding = 0x10;

inline constexpr int kGcmTagSize = 16;

// A message in steps. An init starts a new message with `iv`, if given, else with the handle's IV. Either is
// taken at the cipher's IV length, the handle's cut or filled up with zeros; for GCM at the length of the
// handle's IV, so that a GCM handle made without one cannot start. Additional data and tags are for GCM only.
// `out` must hold the input and one block more, and an appended tag.

int QXXCrypt_EncryptInit(QXXCryptHandle* hKey, const void* iv, const void* aad, int aadLength, int flags);
int QXXCrypt_EncryptUpdate(QXXCryptHandle* hKey, const void* in, int inLength, std::uint8_t* out,
                           int* outLength, int flags);

/// Without a tag buffer the tag is appended to the output. One below kGcmTagSize gives kBadArgument.
int QXXCrypt_EncryptFinal(QXXCryptHandle* hKey, std::uint8_t* tag, int tagLength, std::uint8_t* out,
                          int* outLength, int flags);

/// GCM fails without a tag, and gives kBadArgument for one below kGcmTagSize.
int QXXCrypt_DecryptInit(QXXCryptHandle* hKey, const void* iv, const void* aad, int aadLength,
                         const void* tag, int tagLength, int flags);
int QXXCrypt_DecryptUpdate(QXXCryptHandle* hKey, const void* in, int inLength, std::uint8_t* out,
                           int* outLength, int flags);

/// Fails for wrong padding or a wrong tag; the text that the updates gave must then not be used.
int QXXCrypt_DecryptFinal(QXXCryptHandle* hKey, std::uint8_t* out, int* outLength, int flags);

// The update and the final step in one, after an init.

int encryptMessage(QXXCryptHandle* hKey, ByteView message, std::uint8_t* tag, int tagLength, int flags,
                   OwnedBlob& out);

/// `out` is filled also when only the final step fails.
int decryptMessage(QXXCryptHandle* hKey, ByteView ciphertext, int flags, OwnedBlob& out);

// A whole message, into a new block that ends in a zero byte and that the caller frees with qxxCrypt_free.

int QXXCrypt_SymEncrypt(int algorithm, const void* data, int length, const void* key, int keyLength,
                        const void* iv, int ivLength, const void* aad, int aadLength, int mode, int flags,
                        std::uint8_t* tag, int tagLength, std::uint8_t** out, int* outLength);

/// The block is handed out also when only the final step fails: free it, and do not use its text.
int QXXCrypt_SymDecrypt(int algorithm, const void* data, int length, const void* key, int keyLength,
                        const void* iv, int ivLength, const void* aad, int aadLength, const void* tag,
                        int tagLength, int mode, int flags, std::uint8_t** out, int* outLength);

}  // namespace vela
