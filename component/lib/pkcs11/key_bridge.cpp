#include "pkcs11/key_bridge.h"

#include <memory>
#include <tuple>
#include <utility>

#include "pkcs11/ec_method.h"
#include "pkcs11/key_reference.h"
#include "pkcs11/rsa_method.h"
#include "support/log.h"
#include "toolkit/containers/envelope.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/text/object_codec.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXP11Crypt";

void qxxP11Crypt_FreeKey(QXXCryptHandle* handle) {
    auto* key = static_cast<EVP_PKEY*>(handle->object);
    const std::unique_ptr<QXXP11Crypt_KeyRef> reference{referenceOf(key)};
    // Whoever else still holds the key then gets a failure, not freed memory.
    setTokenLink(key, nullptr);
    freeHandleOf<KeyPtr>(handle);
}

constexpr QXXCryptASN1Method qxxP11Crypt_ASN1_PrivateKeyMethod{
    qxxCrypt_ASN1_EncodePrivateKey, qxxCrypt_ASN1_DecodePrivateKey, nullptr, nullptr, qxxP11Crypt_FreeKey};
constexpr QXXCryptASN1Method qxxP11Crypt_ASN1_PublicKeyMethod{
    qxxCrypt_ASN1_EncodePublicKey, qxxCrypt_ASN1_DecodePublicKey, nullptr, nullptr, qxxP11Crypt_FreeKey};

int refuseValue(const char* name, ByteView value) {
    QX_TRACE();
    qxlog_hexdump(kLogDebug, name, value.data(), lengthOf(value));
    return kBadArgument;
}

int makeRsaKey(const QXXP11_PublicKeyDetail& detail, KeyPtr& key) {
    RsaPtr rsa = newRsaPublicKey(detail.modulus, detail.publicExponent);
    if (RSA_size(rsa.get()) == 0) return kUnusableKey;
    if (RSA_set_method(rsa.get(), qxxP11Crypt_RSAMethod())) key = keyFrom(std::move(rsa));
    return key ? kOk : kCallFailed;
}

int makeEcKey(const QXXP11_PublicKeyDetail& detail, bool isPrivate, KeyPtr& key) {
    const int curve = curveFromOid(detail.ecParams);
    if (curve == NID_undef) return refuseValue("ecparams", detail.ecParams);
    EcKeyPtr ecKey = newEcKey(curve);
    if (!setPublicPoint(ecKey.get(), detail.ecPoint)) return refuseValue("ecpoint", detail.ecPoint);
    if (!isPrivate || EC_KEY_set_method(ecKey.get(), qxxP11Crypt_ECDSAMethod()))
        key = keyFrom(std::move(ecKey));
    return key ? kOk : kCallFailed;
}

int makeKey(const QXXP11_Object& object, KeyPtr& key) {
    const bool isPrivate = object.kind == kObjectPrivateKey;
    if (!isPrivate && object.kind != kObjectPublicKey) return kUnusableKey;
    const auto* detail = detailOf<QXXP11_PublicKeyDetail>(object);
    if (!detail) return kBadArgument;
    QXXCrypt_Init();
    switch (detail->keyType) {
        case CKK_RSA: return makeRsaKey(*detail, key);
        case CKK_EC: return makeEcKey(*detail, isPrivate, key);
        default: return kUnusableKey;
    }
}

int wrapTokenKey(KeyPtr key, std::unique_ptr<QXXP11Crypt_KeyRef> reference, QXXCryptHandle** out) {
    if (!setTokenLink(key.get(), reference.get())) return kCallFailed;
    QX_TRY(reference->object.kind == kObjectPrivateKey
               ? qxxCryptCreateHandle(out, kHandlePrivateKey, key.get(), &qxxP11Crypt_ASN1_PrivateKeyMethod,
                                      qxxCrypt_GetPrivateKeyOps())
               : qxxCryptCreateHandle(out, kHandlePublicKey, key.get(), &qxxP11Crypt_ASN1_PublicKeyMethod,
                                      qxxCrypt_GetPublicKeyOps()));
    (*out)->object = key.release();
    // The key holds the reference from here on, for qxxP11Crypt_FreeKey.
    std::ignore = reference.release();
    return kOk;
}

/// Runs one operation of the toolkit with a handle of the key.
template <class Operation>
int withKeyHandle(QXXP11_Session* session, QXXP11_Object* key, const void* out, Operation operation) {
    return guarded([&] {
        if (!session || !key || !out) return kBadArgument;
        if (key->handle == CK_INVALID_HANDLE || detailOf<std::monostate>(*key)) return kBadArgument;
        HandlePtr hKey;
        QX_TRY(QXXP11Crypt_P11ToKeyHandle(session, key, 0, outPtr(hKey)));
        return operation(hKey.get());
    });
}

}  // namespace

int QXXP11Crypt_P11ToKeyHandle(QXXP11_Session* session, QXXP11_Object* key, int /*reserved*/,
                               QXXCryptHandle** out) {
    return guarded([&] {
        if (!key) return kBadArgument;
        QXXP11_Object object;
        object.detail = std::exchange(key->detail, {});
        object.handle = key->handle;
        object.kind = key->kind;
        object.isPrivate = key->isPrivate;
        if (!session || !out) return kBadArgument;

        KeyPtr libraryKey;
        QX_TRY(makeKey(object, libraryKey));
        auto reference = std::make_unique<QXXP11Crypt_KeyRef>();
        reference->session = session;
        reference->object = std::move(object);
        return wrapTokenKey(std::move(libraryKey), std::move(reference), out);
    });
}

int QXXP11Crypt_ReadObjectByLabel(QXXP11_Session* session, const char* label, QXXP11_ObjectKind kind,
                                  bool isPrivate, int /*reserved*/, QXXP11_Object* out) {
    return guarded([&] {
        if (!session || !label || !out) return kBadArgument;
        QXXP11_Object object;
        object.label = textOf(label).substr(0, kLabelCapacity - 1);
        object.kind = kind;
        object.isPrivate = isPrivate;
        *out = std::move(object);
        return QXXP11_ReadObject(session, out);
    });
}

int QXXP11Crypt_XSignData(QXXP11_Session* session, const QXXCryptHandle* hCert, QXXP11_Object* key,
                          const void* data, int length, int flags, int hashId, char** out) {
    return withKeyHandle(session, key, out, [&](const QXXCryptHandle* hKey) {
        HandlePtr signedData;
        QX_TRY(QXXCrypt_Sign(hCert, hKey, nullptr, data, length, flags, hashId, outPtr(signedData)));
        OwnedBlob text;
        QX_TRY(QXXCrypt_EncodeObject(signedData.get(), kHandlePkcs7, &text, kEncodeText, nullptr));
        *out = text.releaseText();
        return kOk;
    });
}

int QXXP11Crypt_XPureSign(QXXP11_Session* session, QXXP11_Object* key, const void* data, int length,
                          int flags, char** out) {
    return withKeyHandle(session, key, out, [&](const QXXCryptHandle* hKey) {
        return qxxP11Crypt_PureSignText(hKey, data, length, flags, out);
    });
}

int qxxP11Crypt_PureSignText(const QXXCryptHandle* hKey, const void* data, int length, int flags,
                             char** out) {
    OwnedBlob signature;
    QX_TRY(QXXCrypt_PureSign(hKey, data, length, flags, &signature));
    OwnedBlob text;
    QX_TRY(QXXCrypt_PEMEncode(signature.data, signature.length, &text, nullptr));
    *out = text.releaseText();
    return kOk;
}

int QXXP11Crypt_XDecrypt(QXXP11_Session* session, const QXXCryptHandle* hCert, QXXP11_Object* key,
                         const char* text, int length, int flags, QXXCryptBlob* out) {
    return withKeyHandle(session, key, out, [&](const QXXCryptHandle* hKey) {
        OwnedBlob envelope;
        if (!text || length <= 0) return kBadArgument;
        QX_TRY(decodeAnyPem(textOf(text, length), envelope));
        return QXXCrypt_Decrypt(hCert, hKey, envelope.data, envelope.length, flags, out);
    });
}

}  // namespace vela
