// Chains of OpenSSL stream stages that hash, encrypt and decrypt the content of a PKCS#7 message.
//
// A function tells failure by NULL or false, and its reason through OpenSSL's error queue. It throws
// std::bad_alloc. `input`, which may be NULL, becomes the innermost stage in place of the message's content.
// `paddingFlags` is kPaddingOaep with a hash id, or 0 for PKCS#1 v1.5.
#pragma once

#include <openssl/pkcs7.h>

#include "toolkit/core/handle.h"
#include "toolkit/core/memory_stream.h"

namespace vela {

/// Queues the PKCS#7 `reason` and returns false, as a function of this kind fails.
bool failPkcs7(int reason);

/// The chain to write the content into. For an envelope it draws the key and gives it to every recipient.
BioPtr qxxCrypt_PKCS7DataInit(PKCS7* message, BioPtr input, int paddingFlags);

/// Encrypts the content key to the recipient's certificate.
bool qxxCrypt_PKCS7EncodeRecipientInfo(PKCS7_RECIP_INFO* recipient, ByteView key, int paddingFlags);

/// The chain to read the plain content from; it borrows from the message. The key of an envelope is opened
/// through the operations of `hKey`, for the recipient `cert`.
BioPtr qxxCrypt_PKCS7DataDecode(PKCS7* message, const QXXCryptHandle* hKey, BioPtr input, const X509* cert);

/// Writes all of `content` to the stream. With PKCS7_TEXT in the flags it must be a MIME entity of the type
/// text/plain, and only its body is written.
bool writeContent(ByteView content, BIO* stream, int pkcs7Flags);

}  // namespace vela
