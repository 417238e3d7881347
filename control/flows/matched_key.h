// The private key that belongs to a certificate on the token: the one with the same CKA_ID.
#pragma once

#include "pkcs11/object.h"
#include "toolkit/core/handle.h"

namespace vela {

/// kP11NotLoggedIn, kP11NoSuchObject, kP11SeveralObjects.
int readMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, QXXP11_Object& key);

/// The same, and decodes the certificate.
int internalFindMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, HandlePtr& hCert,
                           QXXP11_Object& key);

/// The same, and makes a handle of the key, which the session must outlive. An equal CKA_ID does not prove
/// that the key is the certificate's: kKeyMismatch when it is not, as nothing that it signed would verify
/// with the certificate.
int internalFindMatchedKeyHandle(QXXP11_Session& session, const QXXP11_Object& certificate, HandlePtr& hCert,
                                 HandlePtr& hKey);

}  // namespace vela
