// A PKCS#7 message as a bag of certificates, which it shares with their handles. A type of message that
// carries none gives kNotPkcs7.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

/// Signed data with no content and no signer.
int QXXCrypt_CreatePKCS7(QXXCryptHandle** out);

int QXXCrypt_PKCS7AddCertificate(QXXCryptHandle* hCerts, const QXXCryptHandle* hCert);
int QXXCrypt_PKCS7GetCertificateCount(const QXXCryptHandle* hCerts, int* count);

/// kBadArgument when there is none at the index.
int QXXCrypt_PKCS7GetCertificate(const QXXCryptHandle* hCerts, int index, QXXCryptHandle** out);

/// The end-entity certificate, or NULL when qxxCrypt_FindUserCert finds none, and all the others. Their
/// array is for qxxCrypt_free, and NULL when it would be empty. kBadArgument for an empty bag.
int QXXCrypt_PKCS7GetCertificates(const QXXCryptHandle* hCerts, QXXCryptHandle** userCert,
                                  QXXCryptHandle*** others, int* otherCount);

}  // namespace vela
