// Making PKCS#7 signed data. Each function gives a new PKCS#7 handle.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// Signs `data`, which may be empty, through the key's operations. The QXXCryptSignFlags in `flags` choose
/// detached content, signed attributes and the certificates; `hStore` is read only for the chain, which is
/// left out unless it is complete. `hashFlags` is a hash id, with or without PSS.
/// kBadArgument for an unknown hash, and for PSS with MD5 or an EC key; kKeyMismatch when the certificate is
/// another key's; kSigningFailed when the key does not sign.
int QXXCrypt_Sign(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, const QXXCryptHandle* hStore,
                  const void* data, int length, int flags, int hashFlags, QXXCryptHandle** out);

/// A detached signature of one certificate and a copy of a finished signer info. It verifies nothing.
int QXXCrypt_ComposeSignature(const QXXCryptHandle* hCert, const QXXCryptHandle* hSignerInfo, int reserved,
                              QXXCryptHandle** out);

/// Signed data around a signature value that was made elsewhere, over the digest of `data` itself. It
/// verifies nothing. Of the flags, detached content and no certificates count.
int qxxCrypt_GeneratePKCS7WithHandle(const void* signature, int signatureLength, const QXXCryptHandle* hCert,
                                     const void* data, int length, int flags, int hashFlags,
                                     QXXCryptHandle** out);

/// The same, with the certificate as PEM or bare base64.
int qxxCrypt_GeneratePKCS7WithCertText(const void* signature, int signatureLength, const char* certText,
                                       int certTextLength, const void* data, int length, int flags,
                                       int hashFlags, QXXCryptHandle** out);

}  // namespace vela
