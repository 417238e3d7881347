// One call each on a PKCS#12 that is given as DER, with its first key and its first user certificate. Each
// fails as the decoder, QXXCrypt_P12Unpack or its getters do, or as the function that it names. Texts are
// base64 lines; they and the DER are new blocks for qxxCrypt_free.
#pragma once

#include "toolkit/core/blob.h"

namespace vela {

/// QXXCrypt_Sign, with an empty store.
int QXXCrypt_P12SignData(const void* der, int derLength, const char* password, const void* data, int length,
                         int flags, int reserved, int hashFlags, char** out);

/// QXXCrypt_PureSign, and the certificate.
int QXXCrypt_P12PureSign(const void* der, int derLength, const char* password, const void* data, int length,
                         int reserved1, int reserved2, int flags, char** outSignature, char** outCert);

int QXXCrypt_P12CountUserCertificates(const void* der, int derLength, const char* password, int* count);

/// qxxCrypt_P12Create of the two alone, under the same password.
int QXXCrypt_P12Repack(const void* der, int derLength, const char* password, char** out, int* outLength);

/// QXXCrypt_ValidateCertificate, without the validity period.
int QXXCrypt_P12ValidateCertificate(const void* der, int derLength, const char* password,
                                    const char* subjectPattern);

int QXXCrypt_P12GetUserCertificateText(const void* der, int derLength, const char* password,
                                       QXXCryptBlob* out);

}  // namespace vela
