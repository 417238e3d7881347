#include "pkcs11/key_operations.h"

#include <algorithm>

#include "pkcs11/attributes.h"
#include "pkcs11/search.h"
#include "pkcs11/session_call.h"
#include "support/log.h"
#include "toolkit/keys/key_parts.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kLayerLogSource;

/// Cryptoki's single-part operations all have this shape.
struct Operation {
    const char* initName;
    CK_C_SignInit CK_FUNCTION_LIST::*init;
    const char* runName;
    CK_C_Sign CK_FUNCTION_LIST::*run;
};

constexpr Operation kSign{"C_SignInit", &CK_FUNCTION_LIST::C_SignInit, "C_Sign", &CK_FUNCTION_LIST::C_Sign};
constexpr Operation kEncrypt{"C_EncryptInit", &CK_FUNCTION_LIST::C_EncryptInit, "C_Encrypt",
                             &CK_FUNCTION_LIST::C_Encrypt};
constexpr Operation kDecrypt{"C_DecryptInit", &CK_FUNCTION_LIST::C_DecryptInit, "C_Decrypt",
                             &CK_FUNCTION_LIST::C_Decrypt};
constexpr Operation kRecover{"C_VerifyRecoverInit", &CK_FUNCTION_LIST::C_VerifyRecoverInit, "C_VerifyRecover",
                             &CK_FUNCTION_LIST::C_VerifyRecover};

CK_RV prepare(const QXXP11_Session& session, QXXP11_Object& key) {
    QX_TRY(checkAccess(session, key));
    if (key.kind != kObjectPrivateKey && key.kind != kObjectPublicKey) return CKR_FUNCTION_NOT_SUPPORTED;
    return locate(session, key);
}

/// The most bytes that the key's operation gives: twice the order for ECDSA, else the modulus.
CK_RV largestResult(const QXXP11_Session& session, const QXXP11_Object& key, const CK_MECHANISM& mechanism,
                    CK_ULONG& length) {
    const auto* detail = detailOf<QXXP11_PublicKeyDetail>(key);
    const AttributeReader reader{session, key.handle};
    if (mechanism.mechanism == CKM_ECDSA) {
        AttributeValue ecParams = detail ? detail->ecParams : AttributeValue{};
        if (ecParams.empty()) QX_TRY(reader.read({{CKA_EC_PARAMS, &ecParams}}));
        const auto* curve = std::ranges::find(kNamedCurves, curveFromOid(ecParams), &NamedCurve::nid);
        if (curve == std::end(kNamedCurves)) return CKR_DOMAIN_PARAMS_INVALID;
        length = 2 * static_cast<CK_ULONG>((curve->bits + 7) / 8);
        return CKR_OK;
    }
    AttributeValue modulus = detail ? detail->modulus : AttributeValue{};
    if (modulus.empty()) QX_TRY(reader.readLengths({{CKA_MODULUS, &modulus}}));
    length = countOf(modulus);
    return length ? CKR_OK : CKR_KEY_TYPE_INCONSISTENT;
}

/// Each call with room for the result reaches the token's operation once. A length query, or a buffer that
/// is too small for the key, is answered without it: the token would then have to finish the operation that
/// it had begun, signing or decrypting for nothing, and a key that asks for the PIN at each use would ask
/// twice.
CK_RV perform(const QXXP11_Session& session, const Operation& operation, const QXXP11_Object& key,
              CK_MECHANISM mechanism, ByteView in, std::uint8_t* out, CK_ULONG& outLen, CallSite site = {}) {
    CK_ULONG largest = 0;
    QX_TRY(largestResult(session, key, mechanism, largest));
    if (!out || outLen < largest) {
        const bool isQuery = !out;
        outLen = largest;
        return isQuery ? CKR_OK : reported(operation.runName, CKR_BUFFER_TOO_SMALL, site);
    }

    const auto run = [&](std::uint8_t* buffer, CK_ULONG& length) {
        return call(session, operation.run, asInput(in.data()), countOf(in), buffer, &length);
    };
    const auto lock = lockModules();
    QX_TRY(reported(operation.initName, call(session, operation.init, &mechanism, key.handle), site));
    const CK_ULONG capacity = outLen;
    const CK_RV rv = reported(operation.runName, run(out, outLen), site);
    if (rv == CKR_BUFFER_TOO_SMALL) {
        // A token that wants more than its key can give still waits for a buffer, and would refuse every new
        // operation until it had one.
        SecretBytes discarded(toInt(outLen));
        CK_ULONG length = outLen;
        run(discarded.data(), length);
    }
    return rv == CKR_OK && outLen > capacity ? CKR_BUFFER_TOO_SMALL : rv;
}

CK_MECHANISM rsaMechanism(const QXXP11_OAEPParams* oaep) {
    if (oaep) return {CKM_RSA_PKCS_OAEP, asInput(oaep), sizeof *oaep};
    return {CKM_RSA_PKCS, nullptr, 0};
}

bool signsWithEcdsa(const QXXP11_Object& key) {
    const auto* detail = detailOf<QXXP11_PrivateKeyDetail>(key);
    return key.kind == kObjectPrivateKey && detail && !detail->ecParams.empty();
}

}  // namespace

int QXXP11_Encrypt(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* in, CK_ULONG inLen,
                   std::uint8_t* out, CK_ULONG* outLen, const QXXP11_OAEPParams* oaep) {
    if (!session || !key || (inLen > 0 && !in) || !outLen) return kBadArgument;
    const CK_MECHANISM mechanism =
        signsWithEcdsa(*key) ? CK_MECHANISM{CKM_ECDSA, nullptr, 0} : rsaMechanism(oaep);
    return encryptOnToken(*session, *key, mechanism, {in, inLen}, out, *outLen);
}

int QXXP11_Decrypt(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* in, CK_ULONG inLen,
                   std::uint8_t* out, CK_ULONG* outLen, const QXXP11_OAEPParams* oaep) {
    if (!session || !key || (inLen > 0 && !in) || !outLen) return kBadArgument;
    return decryptOnToken(*session, *key, rsaMechanism(oaep), {in, inLen}, out, *outLen);
}

int encryptOnToken(QXXP11_Session& session, QXXP11_Object& key, CK_MECHANISM mechanism, ByteView in,
                   std::uint8_t* out, CK_ULONG& outLen) {
    return withSession("QXXP11_Encrypt", &session, [&]() -> CK_RV {
        QX_TRY(prepare(session, key));
        if (key.kind == kObjectPublicKey) return perform(session, kEncrypt, key, mechanism, in, out, outLen);

        // What is signed is no secret: the signature gives it away.
        qxlog_hexdump(kLogDebug, "Encrypting Data", in.data(), lengthOf(in));
        QX_TRY(perform(session, kSign, key, mechanism, in, out, outLen));
        if (out) qxlog_hexdump(kLogDebug, "Encrypted Data", out, toInt(outLen));
        return CKR_OK;
    });
}

int decryptOnToken(QXXP11_Session& session, QXXP11_Object& key, CK_MECHANISM mechanism, ByteView in,
                   std::uint8_t* out, CK_ULONG& outLen) {
    return withSession("QXXP11_Decrypt", &session, [&]() -> CK_RV {
        QX_TRY(prepare(session, key));
        if (key.kind == kObjectPublicKey) return perform(session, kRecover, key, mechanism, in, out, outLen);

        const CK_RV rv = perform(session, kDecrypt, key, mechanism, in, out, outLen);
        QX_DEBUG("test ulErr = %d", static_cast<int>(rv));
        return rv;
    });
}

}  // namespace vela
