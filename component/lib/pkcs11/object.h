// The record of one object on a token, and reading it. A record owns all that it holds.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "pkcs11/session.h"
#include "support/bytes.h"

namespace vela {

enum QXXP11_ObjectKind : int {
    kObjectUnknown = 0,
    kObjectData = 16,
    kObjectCertificate = 17,
    kObjectPublicKey = 18,
    kObjectPrivateKey = 19,
    kObjectDesKey = 20,
    kObjectDes2Key = 21,
    kObjectDes3Key = 36,
    kObjectAesKey = 38,
    kObjectRc4Key = 52,
};

/// The most bytes that a record keeps of a label.
inline constexpr std::size_t kLabelCapacity = 256;

/// Empty where the token has no value, or gives none.
using AttributeValue = SecretBytes;

struct QXXP11_DataDetail {
    AttributeValue value;
};

struct QXXP11_CertificateDetail {
    AttributeValue subject;
    AttributeValue id;
    AttributeValue issuer;
    AttributeValue serialNumber;
    AttributeValue value;  ///< The certificate, in DER.
};

struct QXXP11_PublicKeyDetail {
    CK_KEY_TYPE keyType = CKK_RSA;
    AttributeValue id;
    AttributeValue modulus;
    AttributeValue publicExponent;
    AttributeValue ecParams;
    AttributeValue ecPoint;
};

/// Of a private key, only the public half is ever read.
using QXXP11_PrivateKeyDetail = QXXP11_PublicKeyDetail;

struct QXXP11_SecretKeyDetail {
    AttributeValue id;
    AttributeValue value;  ///< Empty when it is sensitive.
    AttributeValue iv;     ///< Set by the caller, for the CBC ciphers.
};

struct QXXP11_Object {
    /// Valid in the session that found it. An operation first searches for an object that has none.
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    std::string label;
    /// The length that the token reported, which may count a terminator. Set by listing only.
    CK_ULONG labelLength = 0;
    QXXP11_ObjectKind kind = kObjectUnknown;
    bool isPrivate = false;
    std::variant<std::monostate, QXXP11_DataDetail, QXXP11_CertificateDetail, QXXP11_PublicKeyDetail,
                 QXXP11_SecretKeyDetail>
        detail;
};

/// The record's detail; NULL when it has none of this type. Even a listed record may have none.
template <class Detail>
const Detail* detailOf(const QXXP11_Object& object) {
    return std::get_if<Detail>(&object.detail);
}

/// Finds the object of the record's kind, private flag and label, and reads its detail. A certificate or a
/// private key with no label is found by the `id` of the detail that it has, and then gets its label in place
/// of that `id`. kP11NoSuchObject, kP11SeveralObjects, or kP11NotLoggedIn for a private object; a failed read
/// leaves neither handle nor detail.
int QXXP11_ReadObject(QXXP11_Session* session, QXXP11_Object* object);

/// Drops the handle and the detail. NULL does nothing. Always kOk.
int QXXP11_FreeObject(QXXP11_Object* object);

}  // namespace vela
