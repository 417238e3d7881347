/*
 * Runs symmetric encryption and decryption on the token, as an init, any number of updates and a
 * final step on one session. The init matches the key's kind and the caller's code against a table
 * to choose the mechanism, and later steps rely on the operation that the module then keeps for
 * the session. The public functions run their bodies through withSession.
 */
#include "pkcs11/cipher_operations.h"

#include <algorithm>
#include <array>

#include "pkcs11/search.h"
#include "pkcs11/session_call.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kLayerLogSource;

struct TokenCipher {
    QXXP11_ObjectKind kind;
    QXXP11_CipherCode code;
    CK_MECHANISM_TYPE mechanism;
    bool takesIv;
};

constexpr auto kCiphers = std::to_array<TokenCipher>({
    {kObjectDesKey, kTokenDesEcb, CKM_DES_ECB, false},
    {kObjectDesKey, kTokenDesCbc, CKM_DES_CBC, true},
    {kObjectDesKey, kTokenDesCbcPad, CKM_DES_CBC_PAD, true},
    {kObjectDes3Key, kTokenDes3Ecb, CKM_DES3_ECB, false},
    {kObjectDes3Key, kTokenDes3Cbc, CKM_DES3_CBC, true},
    {kObjectDes3Key, kTokenDes3CbcPad, CKM_DES3_CBC_PAD, true},
    {kObjectAesKey, kTokenAesEcb, CKM_AES_ECB, false},
    {kObjectAesKey, kTokenAesCbc, CKM_AES_CBC, true},
    {kObjectAesKey, kTokenAesCbcPad, CKM_AES_CBC_PAD, true},
    {kObjectRc4Key, kTokenRc4, CKM_RC4, false},
});

const TokenCipher* cipherFor(QXXP11_ObjectKind kind, unsigned code) {
    // Two-key triple DES uses the same mechanisms as three-key, so it shares those rows: a
    // kObjectDes2Key with code 0x221 finds CKM_DES3_CBC. An AES key with 0x221 matches no row and
    // gives null.
    if (kind == kObjectDes2Key) kind = kObjectDes3Key;
    if (kind == kObjectRc4Key) code = kTokenRc4;
    const auto row = std::ranges::find_if(
        kCiphers, [&](const TokenCipher& cipher) { return cipher.kind == kind && cipher.code == code; });
    return row == kCiphers.end() ? nullptr : &*row;
}

// Encryption and decryption have init functions of the same type, so one member pointer type
// serves for both.
CK_RV begin(const QXXP11_Session& session, CK_C_EncryptInit CK_FUNCTION_LIST::*init, unsigned code,
            QXXP11_Object* key) {
    if (!key) return kBadArgument;
    const TokenCipher* cipher = cipherFor(key->kind, code);
    if (!cipher) return CKR_FUNCTION_NOT_SUPPORTED;
    // The cipher is checked first, so a code that does not suit the key is refused before the
    // token is asked for anything. The handle is read only after this step.
    QX_TRY(locate(session, *key));

    const auto* detail = detailOf<QXXP11_SecretKeyDetail>(*key);
    // The view refers to the key's own detail and is used before begin returns. A CBC key without
    // a detail gives an empty IV, which is left to the module to judge.
    const ByteView iv = cipher->takesIv && detail ? ByteView{detail->iv} : ByteView{};
    CK_MECHANISM mechanism{cipher->mechanism, asInput(iv.data()), countOf(iv)};
    return call(session, init, &mechanism, key->handle);
}

}  // namespace

int QXXP11_EncryptInit(QXXP11_Session* session, unsigned code, QXXP11_Object* key) {
    return withSession(__func__, session,
                       [&] { return begin(*session, &CK_FUNCTION_LIST::C_EncryptInit, code, key); });
}

int QXXP11_DecryptInit(QXXP11_Session* session, unsigned code, QXXP11_Object* key) {
    return withSession(__func__, session,
                       [&] { return begin(*session, &CK_FUNCTION_LIST::C_DecryptInit, code, key); });
}

int QXXP11_EncryptUpdate(QXXP11_Session* session, const std::uint8_t* in, CK_ULONG inLen, std::uint8_t* out,
                         CK_ULONG* outLen) {
    return withSession(__func__, session, [&]() -> CK_RV {
        // A null input is accepted with length 0. A null out is passed on, and by Cryptoki's
        // convention asks for the length needed.
        if ((inLen > 0 && !in) || !outLen) return kBadArgument;
        const CK_RV rv = call(*session, &CK_FUNCTION_LIST::C_EncryptUpdate, asInput(in), inLen, out, outLen);
        QX_DEBUG("C_EncryptUpdate %lX", rv);
        if (rv != CKR_OK) QX_DEBUG("Data %lu", inLen);
        return rv;
    });
}

int QXXP11_DecryptUpdate(QXXP11_Session* session, const std::uint8_t* in, CK_ULONG inLen, std::uint8_t* out,
                         CK_ULONG* outLen) {
    return withSession(__func__, session, [&]() -> CK_RV {
        if ((inLen > 0 && !in) || !outLen) return kBadArgument;
        return call(*session, &CK_FUNCTION_LIST::C_DecryptUpdate, asInput(in), inLen, out, outLen);
    });
}

int QXXP11_EncryptFinal(QXXP11_Session* session, std::uint8_t* out, CK_ULONG* outLen) {
    // The stated return type lets kBadArgument and the module's answer leave through the same
    // lambda.
    return withSession(__func__, session, [&]() -> CK_RV {
        if (!outLen) return kBadArgument;
        const CK_RV rv = call(*session, &CK_FUNCTION_LIST::C_EncryptFinal, out, outLen);
        QX_DEBUG("C_EncryptFinal %lX", rv);
        return rv;
    });
}

int QXXP11_DecryptFinal(QXXP11_Session* session, std::uint8_t* out, CK_ULONG* outLen) {
    return withSession(__func__, session, [&]() -> CK_RV {
        if (!outLen) return kBadArgument;
        // With a padding mechanism the last plaintext can come out here, since the padding is
        // known only once the input has ended.
        return call(*session, &CK_FUNCTION_LIST::C_DecryptFinal, out, outLen);
    });
}

}  // namespace vela
