// Symmetric encryption with a secret key on a token. A session runs one such operation at a time, from its
// init to its final step or a failure. `*outLen` is the capacity of `out`, and then the length of the result.
#pragma once

#include <cstdint>

#include "pkcs11/object.h"

namespace vela {

enum QXXP11_CipherCode : unsigned {
    kTokenRc4 = 0,  ///< An RC4 key takes any code.
    kTokenDesEcb = 0x210,
    kTokenDesCbc = 0x211,
    kTokenDesCbcPad = 0x212,
    kTokenDes3Ecb = 0x220,
    kTokenDes3Cbc = 0x221,
    kTokenDes3CbcPad = 0x222,
    kTokenAesEcb = 0x240,
    kTokenAesCbc = 0x241,
    kTokenAesCbcPad = 0x242,
};

/// CBC takes the IV from the key's detail. A cipher that is not the key's gives the code of
/// CKR_FUNCTION_NOT_SUPPORTED.
int QXXP11_EncryptInit(QXXP11_Session* session, unsigned code, QXXP11_Object* key);
int QXXP11_DecryptInit(QXXP11_Session* session, unsigned code, QXXP11_Object* key);

int QXXP11_EncryptUpdate(QXXP11_Session* session, const std::uint8_t* in, CK_ULONG inLen, std::uint8_t* out,
                         CK_ULONG* outLen);
int QXXP11_DecryptUpdate(QXXP11_Session* session, const std::uint8_t* in, CK_ULONG inLen, std::uint8_t* out,
                         CK_ULONG* outLen);

int QXXP11_EncryptFinal(QXXP11_Session* session, std::uint8_t* out, CK_ULONG* outLen);
int QXXP11_DecryptFinal(QXXP11_Session* session, std::uint8_t* out, CK_ULONG* outLen);

}  // namespace vela
