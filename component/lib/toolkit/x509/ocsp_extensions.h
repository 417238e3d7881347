// The extensions of OCSP requests and responses.
#pragma once

#include "toolkit/x509/ocsp_response.h"

namespace vela {

/// qxxCryptSetExtensionByOID, with its message box, on the request or on its first single request.
int QXXCrypt_OCSPReqAddReqExtensionByOID(QXXCryptHandle* hRequest, const char* oid, const char* value,
                                         int critical);
int QXXCrypt_OCSPReqAddSingleReqExtensionByOID(QXXCryptHandle* hRequest, const char* oid, const char* value,
                                               int critical);

// Each getter takes a name or a dotted identifier, and gives the first such extension as
// qxxCrypt_ExtensionValue does, or kNotFound.

/// kCallFailed when there are no extensions at all. For one that is missing, the first getter alone gives kOk
/// and writes nothing.
int QXXCrypt_OCSPReqGetReqExtension(const QXXCryptHandle* hRequest, const char* name, int reserved,
                                    QXXCryptBlob* value, int* critical);
int QXXCrypt_OCSPReqGetReqExtensionByOID(const QXXCryptHandle* hRequest, const char* name, int reserved,
                                         QXXCryptBlob* value, int* critical);
int QXXCrypt_OCSPReqGetSingleReqExtensionByOID(const QXXCryptHandle* hRequest, const char* name, int reserved,
                                               QXXCryptBlob* value, int* critical);

/// These do not verify the response, and fail as qxxCrypt_OCSPGetBasic does. The first two give kOcspBadNonce
/// when there are no extensions at all; the third searches every single response.
int QXXCrypt_OCSPRspGetRspExtension(const QXXCryptHandle* hResponse, const char* name, int reserved,
                                    QXXCryptBlob* value, int* critical);
int QXXCrypt_OCSPRspGetRspExtensionByOID(const QXXCryptHandle* hResponse, const char* name, int reserved,
                                         QXXCryptBlob* value, int* critical);
int QXXCrypt_OCSPRspGetSingleRspExtensionByOID(const QXXCryptHandle* hResponse, const char* name,
                                               int reserved, QXXCryptBlob* value, int* critical);

}  // namespace vela
