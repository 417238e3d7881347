// Signed data inside an envelope.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// QXXCrypt_Sign, always attached and with certificates, then QXXCrypt_EnvelopeEncrypt to one recipient.
/// The low byte of `flags` is the cipher id.
int QXXCrypt_SignAndEnvelope(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey,
                             const QXXCryptHandle* hRecipientCert, const QXXCryptHandle* hStore,
                             const void* data, int length, int flags, int hashFlags, QXXCryptBlob* out);

/// QXXCrypt_Decrypt, then QXXCrypt_Verify of the first signer with the `flags`. Only when both succeed does
/// it give the content and, unless `outSigner` is NULL, the signer's certificate.
int QXXCrypt_DecryptAndVerify(const QXXCryptHandle* hStore, const QXXCryptHandle* hCert,
                              const QXXCryptHandle* hKey, const void* der, int length, int reserved,
                              int flags, QXXCryptBlob* content, QXXCryptHandle** outSigner);

}  // namespace vela
