// RSA and ECDSA on a token. A key without a handle is searched for by its label, and a private one
// needs the login. `*outLen` is the capacity of `out`, and then the length of the result.
#pragma once

#include <cstdint>

#include "pkcs11/object.h"

namespace vela {

using QXXP11_OAEPParams = CK_RSA_PKCS_OAEP_PARAMS;

/// A private key signs the input as it is, with ECDSA when its detail has a curve; a public key encrypts it.
/// RSA pads by PKCS#1 v1.5, unless there are OAEP parameters.
int QXXP11_Encrypt(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* in, CK_ULONG inLen,
                   std::uint8_t* out, CK_ULONG* outLen, const QXXP11_OAEPParams* oaep);

/// A private RSA key decrypts; a public one recovers what was signed.
int QXXP11_Decrypt(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* in, CK_ULONG inLen,
                   std::uint8_t* out, CK_ULONG* outLen, const QXXP11_OAEPParams* oaep);

/// The same two with any mechanism.
int encryptOnToken(QXXP11_Session& session, QXXP11_Object& key, CK_MECHANISM mechanism, ByteView in,
                   std::uint8_t* out, CK_ULONG& outLen);
int decryptOnToken(QXXP11_Session& session, QXXP11_Object& key, CK_MECHANISM mechanism, ByteView in,
                   std::uint8_t* out, CK_ULONG& outLen);

}  // namespace vela
