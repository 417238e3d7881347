// The fields of a certificate. A text result is a new block for qxxCrypt_free.
#pragma once

#include "toolkit/core/subject_flags.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/certificate.h"

namespace vela {

/// The size of the buffer for a version text, such as "V3".
inline constexpr int kVersionTextSize = 3;

/// With flags 0, the text of qxxCrypt_NameToText. Otherwise the value of the first attribute of the chosen
/// type, which is empty when there is none.
int QXXCrypt_CertGetSubject(const QXXCryptHandle* hCert, int flags, char** out);
int QXXCrypt_CertGetIssuer(const QXXCryptHandle* hCert, int reserved, char** out);

/// The text of qxxCrypt_ASN1TimeToText, into a buffer of kTimeTextSize bytes.
int QXXCrypt_CertGetNotBefore(const QXXCryptHandle* hCert, int reserved, char* out);
int QXXCrypt_CertGetNotAfter(const QXXCryptHandle* hCert, int reserved, char* out);

/// The content bytes as they are encoded, with any leading zero. kBufferTooSmall does not tell the length.
int QXXCrypt_CertGetSerialNumber(const QXXCryptHandle* hCert, int reserved, QXXCryptBlob* out);

/// The key usage as OpenSSL's KU_ bits, such as KU_DIGITAL_SIGNATURE. kNotFound without the extension;
/// kMalformedData when it does not decode or stands twice.
int QXXCrypt_CertGetKeyUsage(const QXXCryptHandle* hCert, int* bits);
int qxxCrypt_GetKeyUsageBits(const X509* cert, int* bits);

/// "V1" to "V3", or an empty text for another version, into a buffer of kVersionTextSize bytes.
int QXXCrypt_CertGetVersion(const QXXCryptHandle* hCert, int reserved, char* out);

/// The short name of the algorithm that the signed part names; NULL and kCallFailed when it has no name.
int QXXCrypt_CertGetSignatureAlgorithm(const QXXCryptHandle* hCert, int reserved, char** out);

/// The digest of the certificate's DER, by the hash id in `flags`.
int QXXCrypt_CertGetDigest(const QXXCryptHandle* hCert, int flags, QXXCryptBlob* out);

/// The public key as a new handle; kCallFailed when it cannot be read.
int QXXCrypt_CertGetPublicKey(const QXXCryptHandle* hCert, QXXCryptHandle** out);

}  // namespace vela
