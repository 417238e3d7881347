/*
 * Reads the attributes of one token object into the caller's record. The public entry runs inside
 * withSession and passes the record to readByKind, which checks the kind and the login and then
 * picks a reader. A reader lets locate find the handle, collects the attributes in a local detail
 * and moves that into the record as its last step, so a half-read detail never shows. When
 * anything fails, the entry clears the handle and the detail.
 */
#include "pkcs11/object.h"

#include <optional>
#include <utility>

#include "pkcs11/attributes.h"
#include "pkcs11/search.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kLayerLogSource;

/// An object is searched for by its label or by its ID, and the other of the two is read. The identity
/// holds its own copy of the value searched for, so that it outlives the record's detail.
class Identity {
public:
    /// By ID when the record has no label and `previous`, the detail that it came with, is not NULL.
    template <class Detail>
    Identity(const QXXP11_Session& session, const QXXP11_Object& object, const Detail* previous)
        : byId_(object.label.empty() && previous) {
        // In a session that counts the NUL in labels, the copied value has it too: "key" is then
        // kept as four bytes, otherwise as three.
        const CK_ATTRIBUTE known =
            byId_ ? bytesAttribute(CKA_ID, previous->id) : labelAttribute(session, object.label);
        knownType_ = known.type;
        const ByteView value{static_cast<const std::uint8_t*>(known.pValue), known.ulValueLen};
        knownValue_.assign(value.begin(), value.end());
    }

    // other() hands out the address of label_, and known() that of the copied value, so the
    // attributes are usable only while this very instance lives.
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;

    /// Lends the attribute searched for.
    CK_ATTRIBUTE known() const { return bytesAttribute(knownType_, knownValue_); }

    // A missing ID belongs to the new detail, so the caller lends the place for it. A missing
    // label belongs to the record, and waits in label_ until complete() is reached.
    WantedAttribute other(AttributeValue& id) {
        return byId_ ? WantedAttribute{CKA_LABEL, &label_} : WantedAttribute{CKA_ID, &id};
    }

    // To be called only after all reads succeeded, as it changes the record. After a search by ID
    // the new detail's own `id` stays empty, because that attribute was not asked for.
    template <class Detail>
    void complete(QXXP11_Object& object, Detail detail) const {
        if (byId_) object.label = labelText(label_);
        object.detail = std::move(detail);
    }

private:
    bool byId_;
    CK_ATTRIBUTE_TYPE knownType_ = 0;
    AttributeValue knownValue_;
    AttributeValue label_;
};

void dump(const char* name, ByteView value) {
    QX_TRACE();
    qxlog_hexdump(kLogDebug, name, value.data(), lengthOf(value));
}

void dumpCurve(const QXXP11_PublicKeyDetail& detail) {
    dump("EC_PARAMS", detail.ecParams);
    dump("EC_POINT", detail.ecPoint);
}

// This detail has no ID, so the label is the only thing to search by.
CK_RV QXXP11_ReadDataObject(const QXXP11_Session& session, QXXP11_Object& object) {
    QX_TRY(locate(session, object));
    QXXP11_DataDetail detail;
    QX_TRY(AttributeReader(session, object.handle).read({{CKA_VALUE, &detail.value}}));
    object.detail = std::move(detail);
    return CKR_OK;
}

CK_RV QXXP11_ReadCertificateObject(const QXXP11_Session& session, QXXP11_Object& object) {
    Identity identity{session, object, detailOf<QXXP11_CertificateDetail>(object)};
    // A record that already has a handle is not searched for. The identity then only decides which
    // of label and ID is read below.
    QX_TRY(locate(session, object, identity.known()));
    QXXP11_CertificateDetail detail;
    QX_TRY(AttributeReader(session, object.handle)
               .read(certificateAttributes(detail, identity.other(detail.id))));
    dump("Get Cert", detail.value);
    identity.complete(object, std::move(detail));
    return CKR_OK;
}

CK_RV QXXP11_ReadPublicKeyObject(const QXXP11_Session& session, QXXP11_Object& object) {
    QX_TRY(locate(session, object));
    const AttributeReader reader{session, object.handle};
    QXXP11_PublicKeyDetail detail;
    // The type has to be read first: keyAttributes is given the detail with its key type already
    // filled in.
    QX_TRY(reader.readKeyType(detail.keyType));
    QX_DEBUG("Key Type %lX", detail.keyType);
    QX_TRY(reader.read(keyAttributes(detail, {CKA_ID, &detail.id})));
    if (detail.keyType == CKK_EC) dumpCurve(detail);
    object.detail = std::move(detail);
    return CKR_OK;
}

/// A private EC key need not carry its point, so curve and point come from its public key.
CK_RV readPublicHalf(const QXXP11_Session& session, CK_ATTRIBUTE identity, QXXP11_PrivateKeyDetail& detail) {
    // The pair must share the value searched for, label or ID, and the public key must not be
    // flagged private. No match, or several, makes the whole read of the private key fail.
    QXXP11_FindTemplate attributes = findTemplate(kObjectPublicKey, false, identity);
    CK_OBJECT_HANDLE publicKey = CK_INVALID_HANDLE;
    QX_TRY(findOne(session, attributes, publicKey));
    QX_TRY(AttributeReader(session, publicKey)
               .read({{CKA_EC_PARAMS, &detail.ecParams}, {CKA_EC_POINT, &detail.ecPoint}}));
    dumpCurve(detail);
    return CKR_OK;
}

CK_RV QXXP11_ReadPrivateKeyObject(const QXXP11_Session& session, QXXP11_Object& object) {
    Identity identity{session, object, detailOf<QXXP11_PrivateKeyDetail>(object)};
    QX_TRY(locate(session, object, identity.known()));
    const AttributeReader reader{session, object.handle};
    QXXP11_PrivateKeyDetail detail;
    QX_TRY(reader.readKeyType(detail.keyType));
    if (detail.keyType == CKK_EC) {
        // From the private key itself an EC read takes only the attribute that the search did not
        // use.
        QX_TRY(reader.read({identity.other(detail.id)}));
        QX_TRY(readPublicHalf(session, identity.known(), detail));
    } else {
        QX_TRY(reader.read(keyAttributes(detail, identity.other(detail.id))));
    }
    identity.complete(object, std::move(detail));
    return CKR_OK;
}

/// `alsoAsked` is named in the question about the lengths, and not read.
CK_RV QXXP11_ReadSecretKeyObject(const QXXP11_Session& session, QXXP11_Object& object,
                                 std::optional<WantedAttribute> alsoAsked = {}) {
    // Unlike the other readers, this one ignores a handle that the record brings and always
    // searches by label. Two keys of one kind, label and private flag therefore give
    // kP11SeveralObjects, even for a record that came from a list.
    object.handle = CK_INVALID_HANDLE;
    QX_TRY(locate(session, object));
    const AttributeReader reader{session, object.handle};
    QXXP11_SecretKeyDetail detail;
    const WantedAttributes wanted{{CKA_ID, &detail.id}, {CKA_VALUE, &detail.value}};
    WantedAttributes asked = wanted;
    if (alsoAsked) asked.push_back(*alsoAsked);

    CK_RV rv = reader.readLengths(asked);
    if (rv == CKR_OK) rv = reader.readValues(wanted);
    // A sensitive value costs the key only its value, not the read. The detail is reset, as part
    // of it may be filled, and the ID is read alone. That relies on CKA_ID being first in
    // `wanted`, whose pointers stay good because `detail` is assigned in place.
    if (isSensitive(rv)) {
        detail = {};
        rv = reader.read({wanted.front()});
    }
    if (rv == CKR_OK) object.detail = std::move(detail);
    return rv;
}

CK_RV QXXP11_ReadRC4KeyObject(const QXXP11_Session& session, QXXP11_Object& object) {
    // Only gives the extra attribute a destination; nothing reads it afterwards.
    AttributeValue unused;
    return QXXP11_ReadSecretKeyObject(session, object, WantedAttribute{CKA_VALUE_LEN, &unused});
}

CK_RV readByKind(const QXXP11_Session& session, QXXP11_Object& object) {
    // Must come before any search, since findTemplate uses the row of the kind without testing for
    // NULL.
    if (!kindOnToken(object.kind)) return CKR_FUNCTION_NOT_SUPPORTED;
    // Cryptoki hides private objects from a session without login, so without this check the
    // caller would be told that the object does not exist.
    QX_TRY(checkAccess(session, object));
    switch (object.kind) {
        case kObjectData: return QXXP11_ReadDataObject(session, object);
        case kObjectCertificate: return QXXP11_ReadCertificateObject(session, object);
        case kObjectPublicKey: return QXXP11_ReadPublicKeyObject(session, object);
        case kObjectPrivateKey: return QXXP11_ReadPrivateKeyObject(session, object);
        case kObjectRc4Key: return QXXP11_ReadRC4KeyObject(session, object);
        // Only the DES, double and triple DES and AES kinds get here.
        default: return QXXP11_ReadSecretKeyObject(session, object);
    }
}

}  // namespace

int QXXP11_ReadObject(QXXP11_Session* session, QXXP11_Object* object) {
    const int result = withSession(__func__, session, [&]() -> CK_RV {
        if (!object) return kBadArgument;
        return readByKind(*session, *object);
    });
    // Runs for a NULL object too, which QXXP11_FreeObject accepts. A record that was to be found
    // by ID loses that ID here, and must be given it again before another try.
    if (result != kOk) QXXP11_FreeObject(object);
    return result;
}

int QXXP11_FreeObject(QXXP11_Object* object) {
    if (object) {
        // Label, kind and private flag stay, so the record can still be searched for by its label.
        object->handle = CK_INVALID_HANDLE;
        object->detail = {};
    }
    return kOk;
}

}  // namespace vela
