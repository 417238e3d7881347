// Building a certificate, which QXXCrypt_SignObject then signs. Serial numbers and times are the texts of
// field_values.h and names those of name_parser.h, and fail as they do there, with the certificate unchanged.
#pragma once

#include "toolkit/x509/certificate.h"
#include "toolkit/x509/extension_builder.h"

namespace vela {

/// An empty certificate of version 1.
int QXXCrypt_CreateCert(QXXCryptHandle** out);

int QXXCrypt_CertSetSerialNumber(QXXCryptHandle* hCert, const char* serial);
int QXXCrypt_CertSetNotBefore(QXXCryptHandle* hCert, const char* time);
int QXXCrypt_CertSetNotAfter(QXXCryptHandle* hCert, const char* time);
int QXXCrypt_CertSetSubjectName(QXXCryptHandle* hCert, const char* name);
int QXXCrypt_CertSetIssuerName(QXXCryptHandle* hCert, const char* name);

/// The issuer's name is the subject of `hIssuer`.
int QXXCrypt_CertSetIssuer(QXXCryptHandle* hCert, const QXXCryptHandle* hIssuer);
int QXXCrypt_CertSetPublicKey(QXXCryptHandle* hCert, const QXXCryptHandle* hPubKey);

// An extension makes the certificate one of version 3.

/// qxxCrypt_SetExtensionFromValue.
int QXXCrypt_CertSetExtension(QXXCryptHandle* hCert, const char* name, const void* value, int critical);

/// qxxCryptXSetExtensionByOID, with its message box.
int QXXCrypt_CertSetOIDExtension(QXXCryptHandle* hCert, const char* oid, const char* hexValue, int critical);

/// qxxCrypt_AddExtendedKeyUsageOID. The certificate must have some extension already, else kOutOfMemory.
int QXXCrypt_CertAddExtendedKeyUsage(QXXCryptHandle* hCert, const char* purpose, int critical);

}  // namespace vela
