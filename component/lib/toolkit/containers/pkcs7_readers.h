// The parts of a PKCS#7 message. Nothing here verifies it. Certificates are shared with it, not copied.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// The count is -1 for a type of message that has no signers.
int QXXCrypt_PKCS7GetSignerInfoCount(const QXXCryptHandle* hSignature, int* count);

/// A copy of a signer info, or its signature value; kNoSignerInfo when there is none at the index.
int QXXCrypt_PKCS7GetSignerInfo(const QXXCryptHandle* hSignature, int index, QXXCryptHandle** out);
int QXXCrypt_PKCS7GetEncryptedDigest(const QXXCryptHandle* hSignature, int index, QXXCryptBlob* out);

/// The short name of a signer's hash, such as "SHA256", in a new block. kNotSignedData, kIndexOutOfRange, or
/// kCallFailed for a hash that has no name.
int QXXCrypt_SignatureGetAlgorithm(const QXXCryptHandle* hSignature, int reserved, int index, char** name);

/// The content of signed data, which is empty when it is detached. kNotPkcs7 unless it is plain data.
int QXXCrypt_PKCS7GetContent(const QXXCryptHandle* hSignature, QXXCryptBlob* out);

// The next three give kNotPkcs7 when the message carries no such certificate.

int QXXCrypt_PKCS7GetSignerCertificate(const QXXCryptHandle* hSignature, int index, QXXCryptHandle** out);
/// The end-entity certificate: the only one, else the first that issued none of them.
int QXXCrypt_PKCS7GetUserCertificate(const QXXCryptHandle* hCerts, QXXCryptHandle** out);
/// A new message that holds all the certificates and nothing else.
int QXXCrypt_PKCS7GetCertChain(const QXXCryptHandle* hCerts, QXXCryptHandle** out);

/// Adds a certificate; a type of message that carries none stays as it is.
int QXXCrypt_PKCS7AddSignerCertificate(QXXCryptHandle* hSignature, const QXXCryptHandle* hCert);

}  // namespace vela
