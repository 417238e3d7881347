#include "toolkit/x509/object_signature.h"

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/x509/sequence_field.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "openssl_modify";

enum SignedField : int { kContentField, kAlgorithmField, kSignatureField };

/// Where a BIT STRING's flags keep the count of unused bits.
constexpr long kUnusedBits = 0x07;

constexpr int kVerified = 1;
constexpr int kNotVerified = -1;

const QXXCryptKeyOps* operationsOf(const QXXCryptHandle* hKey) {
    const bool isKey = hKey && (hKey->type == kHandlePrivateKey || hKey->type == kHandlePublicKey);
    return isKey ? hKey->keyOps : nullptr;
}

bool encodeContent(const SignedParts& parts, Bytes& der) {
    const auto encoder = [&](const ASN1_VALUE* content, std::uint8_t** cursor) {
        return ASN1_item_i2d(content, cursor, parts.contentType);
    };
    return encodeDer(parts.content, encoder, der) == kOk;
}

/// Names the algorithm in the object, and only then encodes the content, which may hold that name.
bool prepareContent(const SignedParts& parts, int keyType, int hashId, Bytes& der) {
    const HashAlgorithm* hash = hashId & ~kHashIdMask ? nullptr : hashById(hashId);
    if (!hash) {
        QX_DEBUG("Invalid Hash Algorithm parameters");
        return false;
    }
    const int nid = keyType == EVP_PKEY_EC ? hash->ecdsaSignatureNid : hash->rsaSignatureNid;
    if (nid == NID_undef) {
        QX_DEBUG("ASN1_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD");
        return false;
    }
    for (X509_ALGOR* algorithm : {parts.innerAlgorithm, parts.algorithm}) {
        if (algorithm && !X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr)) return false;
    }
    return encodeContent(parts, der);
}

/// The digest of the signature algorithm, when that is one for keys of OpenSSL's type `keyType`; else NULL.
/// A key's value could otherwise pass under another's name, such as an RSA signature named ECDSA.
const HashAlgorithm* hashFor(const X509_ALGOR* algorithm, int keyType) {
    int digest = NID_undef;
    int signer = NID_undef;
    if (!OBJ_find_sigid_algs(OBJ_obj2nid(algorithm->algorithm), &digest, &signer)) return nullptr;
    return keyType != EVP_PKEY_NONE && EVP_PKEY_type(signer) == keyType ? hashByNid(digest) : nullptr;
}

/// The outer algorithm and the count of unused bits are not signed, so they are checked.
bool isWellFormed(const SignedParts& parts) {
    if (parts.innerAlgorithm && X509_ALGOR_cmp(parts.innerAlgorithm, parts.algorithm) != 0) return false;
    return (parts.signature->flags & kUnusedBits) == 0;
}

}  // namespace

SignedParts signedPartsOf(const void* object, const ASN1_ITEM* type) {
    return {
        .content = fieldOf<ASN1_VALUE>(object, type, kContentField),
        .contentType = ASN1_ITEM_ptr(type->templates[kContentField].item),
        .algorithm = fieldOf<X509_ALGOR>(object, type, kAlgorithmField),
        .signature = fieldOf<ASN1_BIT_STRING>(object, type, kSignatureField),
    };
}

int qxxCrypt_ASN1_sign(const SignedParts& parts, const QXXCryptHandle* hKey, int hashId) {
    return guardedOr(0, [&] {
        const QXXCryptKeyOps* operations = operationsOf(hKey);
        if (!operations || !operations->sign) {
            QX_DEBUG("NO Sign method");
            return 0;
        }
        Bytes der;
        if (!prepareContent(parts, operations->type(hKey), hashId, der)) return 0;
        OwnedBlob signature;
        if (operations->sign(hKey, der.data(), lengthOf(der), hashId | kSignHashFirst, &signature) != kOk) {
            QX_DEBUG("Sign Error");
            return 0;
        }
        return qxxCrypt_ASN1_setSignatureValue(parts.signature, signature.bytes());
    });
}

int qxxCrypt_ASN1_getHashValue(const SignedParts& parts, int keyType, int hashId, QXXCryptBlob& digest) {
    return guardedOr(0, [&] {
        Bytes der;
        if (!prepareContent(parts, keyType, hashId, der)) return 0;
        Bytes value;
        if (hashBytes(*hashById(hashId), der, value) != kOk) return 0;
        return writeBlob(digest, value) == kOk ? digest.length : 0;
    });
}

int qxxCrypt_ASN1_setSignatureValue(ASN1_BIT_STRING* bits, ByteView signature) {
    if (signature.empty() || !ASN1_STRING_set(bits, signature.data(), lengthOf(signature))) return 0;
    // Unless the count is given, the encoder drops the zero bits at the end.
    bits->flags = (bits->flags & ~kUnusedBits) | ASN1_STRING_FLAG_BITS_LEFT;
    return lengthOf(signature);
}

int qxxCrypt_ASN1_verify(const SignedParts& parts, const QXXCryptHandle* hKey) {
    return guardedOr(kNotVerified, [&] {
        const QXXCryptKeyOps* operations = operationsOf(hKey);
        if (!operations || !operations->verify || !operations->type) return kNotVerified;
        const HashAlgorithm* hash = hashFor(parts.algorithm, operations->type(hKey));
        if (!hash || !isWellFormed(parts)) return kNotVerified;
        Bytes der;
        if (!encodeContent(parts, der)) return kNotVerified;
        const ByteView signature = stringBytes(parts.signature);
        const int result = operations->verify(hKey, signature.data(), lengthOf(signature), der.data(),
                                              lengthOf(der), int{hash->id} | kSignHashFirst);
        return result == kOk ? kVerified : kNotVerified;
    });
}

int signParts(const SignedParts& parts, const QXXCryptHandle* hKey, int hashId) {
    return qxxCrypt_ASN1_sign(parts, hKey, hashId & kHashIdMask) > 0 ? kOk : kSigningFailed;
}

int verifyParts(const SignedParts& parts, const QXXCryptHandle* hKey) {
    return qxxCrypt_ASN1_verify(parts, hKey) == kVerified ? kOk : kSignatureInvalid;
}

int QXXCrypt_SignObject(QXXCryptHandle* hObject, const QXXCryptHandle* hPrivateKey, int hashId) {
    return guarded([&] {
        if (!hObject || !hObject->object) return kBadArgument;
        QX_TRY(checkHandle(hPrivateKey, "hPrivateKey", kHandlePrivateKey));
        if (!hObject->method || !hObject->method->sign) return kWrongHandleType;
        return hObject->method->sign(hObject, hPrivateKey, hashId);
    });
}

int QXXCrypt_VerifyObject(const QXXCryptHandle* hObject, const QXXCryptHandle* hPublicKey) {
    return guarded([&] {
        if (!hObject || !hObject->object) return kBadArgument;
        QX_TRY(checkHandle(hPublicKey, "hPublicKey", kHandlePublicKey));
        if (!hObject->method || !hObject->method->verify) return kWrongHandleType;
        return hObject->method->verify(hObject, hPublicKey);
    });
}

}  // namespace vela
