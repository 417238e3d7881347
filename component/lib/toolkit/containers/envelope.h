// CMS enveloped data, as DER.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// Encrypts `data` to `count` certificates. The low byte of `cipherId` is a QXXCryptSymAlg, used in CBC mode.
/// `digestFlags` may ask for OAEP, and names the hash of OAEP and of the key derivation for EC recipients.
/// A certificate whose key cannot receive is left out; kNotCertificate when none is left.
int QXXCrypt_EnvelopeEncrypt(const QXXCryptHandle* const* recipients, int count, const void* data, int length,
                             int cipherId, int digestFlags, QXXCryptBlob* out);

/// Opens an envelope as the recipient `hCert`; without one, the key is tried on every recipient.
/// kNotPkcs7 for data that is no CMS, kKeyMismatch when the certificate is another key's, kNotCertificate for
/// an envelope without content, and kDecryptionFailed when it does not open.
int QXXCrypt_Decrypt(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, const void* der, int length,
                     int reserved, QXXCryptBlob* out);

}  // namespace vela
