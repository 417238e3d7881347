// Building and reading a certificate request. A subject is the text of qxxCrypt_NameFromText, and alternative
// names are in OpenSSL's own form, such as "DNS:host,email:a@b"; either gives kMalformedData when it does not
// convert. NULL is the same as an empty text.
#pragma once

#include "toolkit/x509/request.h"

namespace vela {

/// The option that leaves a request unsigned. One of the two keys is then enough.
inline constexpr int kRequestUnsigned = 0x1;

/// An empty request.
int QXXCrypt_CreateCertRequest(QXXCryptHandle** out);

/// A whole request for `hPublicKey`, or without that for the public half of `hPrivateKey`. Of `keyUsage`,
/// KU_DIGITAL_SIGNATURE, KU_KEY_ENCIPHERMENT and KU_DATA_ENCIPHERMENT count. `*out` is NULL on failure.
int QXXCrypt_GenerateCertRequest(const QXXCryptHandle* hPrivateKey, const QXXCryptHandle* hPublicKey,
                                 const char* subject, const char* altNames, const char* challengePassword,
                                 int options, int keyUsage, int hashId, QXXCryptHandle** out);

int QXXCrypt_CertReqSetPublicKey(QXXCryptHandle* hReq, const QXXCryptHandle* hPubKey);
int QXXCrypt_CertReqSetSubject(QXXCryptHandle* hReq, const char* subject);

/// Adds a subjectAltName to the extensions that are requested, unless the text is empty.
int QXXCrypt_CertReqSetSubjectAltNames(QXXCryptHandle* hReq, const char* altNames);

/// As a new handle; kCallFailed when the request has none.
int QXXCrypt_CertReqGetPublicKey(const QXXCryptHandle* hReq, QXXCryptHandle** out);

/// The text of qxxCrypt_NameToText.
int QXXCrypt_CertReqGetSubject(const QXXCryptHandle* hReq, int reserved, char** out);

/// The digest for a signer that is elsewhere, and then its signature, which must have 16 bytes or more.
int QXXCrypt_CertReqGetHash(QXXCryptHandle* hReq, int hashId, QXXCryptBlob* out);
int QXXCrypt_CertReqSetSignature(QXXCryptHandle* hReq, const void* signature, int length, int hashId);

}  // namespace vela
