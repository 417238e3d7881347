// Building a CRL, which QXXCrypt_SignObject then signs; its entries are in crl_entries.h. The texts are those
// of a certificate's builder.
#pragma once

#include "toolkit/x509/crl.h"
#include "toolkit/x509/extension_builder.h"

namespace vela {

/// An empty CRL of version 1.
int QXXCrypt_CreateCRL(QXXCryptHandle** out);

/// The issuer's name is the subject of `hIssuer`.
int QXXCrypt_CRLSetIssuer(QXXCryptHandle* hCRL, const QXXCryptHandle* hIssuer);
int QXXCrypt_CRLSetIssuerName(QXXCryptHandle* hCRL, const char* name);
int QXXCrypt_CRLSetLastUpdate(QXXCryptHandle* hCRL, const char* time);
int QXXCrypt_CRLSetNextUpdate(QXXCryptHandle* hCRL, const char* time);

/// qxxCrypt_SetExtensionFromValue. It makes the CRL one of version 2.
int QXXCrypt_CRLSetExtension(QXXCryptHandle* hCRL, const char* name, const void* value, int critical);

}  // namespace vela
