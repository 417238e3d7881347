// A key on a token as an ordinary key handle of the toolkit.
#pragma once

#include "pkcs11/object.h"
#include "toolkit/core/handle.h"

namespace vela {

/// Makes a handle of an RSA or EC key that QXXP11_ReadObject has read. The record gives up its detail,
/// whatever the result, and the session must outlive the handle. kUnusableKey for any other object,
/// kBadArgument for a curve other than P-256, P-384 and P-521 or a point that is not on it.
int QXXP11Crypt_P11ToKeyHandle(QXXP11_Session* session, QXXP11_Object* key, int reserved,
                               QXXCryptHandle** out);

/// QXXP11_ReadObject into a fresh record, for the first 255 bytes of the label.
int QXXP11Crypt_ReadObjectByLabel(QXXP11_Session* session, const char* label, QXXP11_ObjectKind kind,
                                  bool isPrivate, int reserved, QXXP11_Object* out);

// Each of these makes a handle of the key, as above, for one operation of the toolkit. A key that has not
// been read is kBadArgument. A text is base64 in lines, to be freed with qxxCrypt_free.

/// QXXCrypt_Sign, without a store.
int QXXP11Crypt_XSignData(QXXP11_Session* session, const QXXCryptHandle* hCert, QXXP11_Object* key,
                          const void* data, int length, int flags, int hashId, char** out);

/// QXXCrypt_PureSign.
int QXXP11Crypt_XPureSign(QXXP11_Session* session, QXXP11_Object* key, const void* data, int length,
                          int flags, char** out);

/// The same with a key handle that has been made.
int qxxP11Crypt_PureSignText(const QXXCryptHandle* hKey, const void* data, int length, int flags, char** out);

/// QXXCrypt_Decrypt of an envelope in PEM or bare base64.
int QXXP11Crypt_XDecrypt(QXXP11_Session* session, const QXXCryptHandle* hCert, QXXP11_Object* key,
                         const char* text, int length, int flags, QXXCryptBlob* out);

}  // namespace vela
