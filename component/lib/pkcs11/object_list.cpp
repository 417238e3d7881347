/*
 * Lists the objects of a token as records with their details. The filter becomes a search
 * template, all handles are collected, and only then does a ListedObject for each handle read the
 * class, label and private flag, followed by the attributes of that class. Its read() returns
 * false for an object to be dropped; true keeps the record, with or without a detail. The caller's
 * list is replaced at the very end, so a failed search leaves it as it was.
 */
#include "pkcs11/object_list.h"

#include <array>
#include <utility>

#include "pkcs11/attributes.h"
#include "pkcs11/search.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kLayerLogSource;

// The attributes point into the table of kinds and at the filter's label, so the filter must stay
// unchanged until the search is over.
CK_RV addFilter(const QXXP11_Session& session, QXXP11_Object& filter, std::vector<CK_ATTRIBUTE>& attributes) {
    const KindOnToken* kind = kindOnToken(filter.kind);
    if (!kind) return CKR_FUNCTION_NOT_SUPPORTED;
    // This writes to the caller's filter, which keeps the flag after the call.
    if (filter.kind == kObjectPrivateKey) filter.isPrivate = true;
    // The state is the one recorded in the session. A user login in a read-only session is not
    // enough.
    if (filter.isPrivate && session.info.state != CKS_RW_USER_FUNCTIONS) return CKR_USER_NOT_LOGGED_IN;

    attributes.push_back(numberAttribute(CKA_CLASS, &kind->objectClass));
    if (!filter.label.empty()) attributes.push_back(labelAttribute(session, filter.label));
    // Always part of a filtered search: a filter without the flag finds public objects only, not
    // both sorts.
    attributes.push_back(flagAttribute(CKA_PRIVATE, filter.isPrivate));
    // Five kinds share this class, and only the key type tells an AES key from a DES key.
    if (kind->objectClass == CKO_SECRET_KEY)
        attributes.push_back(numberAttribute(CKA_KEY_TYPE, &kind->secretKeyType));
    return CKR_OK;
}

/// Fills the record of one object that a search has found. Each step says whether the record is to be kept.
class ListedObject {
public:
    // The reader takes the handle here, so the record must have it before this is constructed.
    ListedObject(const QXXP11_Session& session, QXXP11_Object& object)
        : session_(session), object_(object), reader_(session, object.handle) {}

    bool read() {
        CK_OBJECT_CLASS objectClass = CK_UNAVAILABLE_INFORMATION;
        if (reported("C_GetAttributeValue ulErr", readHeading(objectClass)) != CKR_OK) return false;
        switch (objectClass) {
            case CKO_DATA: return readData();
            case CKO_CERTIFICATE: return readCertificate();
            case CKO_PUBLIC_KEY: return readKey(kObjectPublicKey);
            case CKO_PRIVATE_KEY: return readKey(kObjectPrivateKey);
            case CKO_SECRET_KEY: return readSecretKey();
            default: QX_ERROR("Not support class %lX", objectClass); return false;
        }
    }

private:
    CK_RV readHeading(CK_OBJECT_CLASS& objectClass) {
        std::array<std::uint8_t, kLabelCapacity> label{};
        CK_BBOOL isPrivate = CK_FALSE;
        // One question with a buffer of fixed size, so there is no separate question about the
        // lengths.
        std::array attributes{numberAttribute(CKA_CLASS, &objectClass),
                              CK_ATTRIBUTE{CKA_LABEL, label.data(), kLabelCapacity},
                              CK_ATTRIBUTE{CKA_PRIVATE, &isPrivate, sizeof isPrivate}};
        QX_TRY(reader_.query(attributes));
        // Index 1 is the label's place in the array above. The query replaces the capacity given
        // there by the real length, for example 256 by 5.
        object_.labelLength = attributes[1].ulValueLen;
        object_.label = labelText({label.data(), object_.labelLength});
        object_.isPrivate = isPrivate != CK_FALSE;
        return CKR_OK;
    }

    /// The record gets its detail only if all of it was read.
    template <class Detail>
    void takeDetailIfRead(Detail& detail, CK_RV rv) {
        // `detail` comes by reference, so the read in the caller's second argument has filled it
        // before this runs. A failure is dropped here, and the object stays listed.
        if (rv == CKR_OK) object_.detail = std::move(detail);
    }

    bool readData() {
        object_.kind = kObjectData;
        QXXP11_DataDetail detail;
        const WantedAttributes wanted{{CKA_VALUE, &detail.value}};
        // Failing at the lengths drops the object; failing at the values only costs it the detail.
        if (reported("Get DATA Value ulErr", reader_.readLengths(wanted)) != CKR_OK) return false;
        takeDetailIfRead(detail, reader_.readValues(wanted));
        return true;
    }

    bool readCertificate() {
        object_.kind = kObjectCertificate;
        QXXP11_CertificateDetail detail;
        takeDetailIfRead(detail, reader_.read(certificateAttributes(detail, {CKA_ID, &detail.id})));
        return true;
    }

    bool readKey(QXXP11_ObjectKind kind) {
        QXXP11_PublicKeyDetail detail;
        // The record is kept, but its kind is still kObjectUnknown, as that is set only below.
        if (reader_.readKeyType(detail.keyType) != CKR_OK) return true;
        object_.kind = kind;
        // Other key types are listed with their kind and no detail.
        if (detail.keyType != CKK_RSA && detail.keyType != CKK_EC) return true;

        // The object that the attributes are read from. For an EC private key it becomes the
        // public key with the same label, so the ID in the detail is then the public key's.
        CK_OBJECT_HANDLE source = object_.handle;
        if (kind == kObjectPrivateKey && detail.keyType == CKK_EC) {
            std::array publicKey{numberAttribute(CKA_CLASS, &kindOnToken(kObjectPublicKey)->objectClass),
                                 labelAttribute(session_, object_.label), flagAttribute(CKA_PRIVATE, false)};
            // No public key of that label, or more than one, leaves the private key listed without
            // a detail.
            if (findOne(session_, publicKey, source) != CKR_OK) return true;
        }
        takeDetailIfRead(detail,
                         AttributeReader(session_, source).read(keyAttributes(detail, {CKA_ID, &detail.id})));
        return true;
    }

    bool readSecretKey() {
        CK_KEY_TYPE keyType = 0;
        if (reader_.readKeyType(keyType) != CKR_OK) return true;
        object_.kind = secretKeyKind(keyType);
        // A type that cannot be read keeps the object, while a type that is read but not served
        // drops it.
        if (object_.kind == kObjectUnknown) {
            QX_DEBUG("Unsupported keytype %lX", keyType);
            return false;
        }
        QXXP11_SecretKeyDetail detail;
        WantedAttributes wanted{{CKA_ID, &detail.id}, {CKA_VALUE, &detail.value}};
        CK_RV rv = reported("Secret Key GetAttributeValue", reader_.readLengths(wanted));
        if (isSensitive(rv)) {
            QX_DEBUG("Secret Key Object '%s' is sensitive.", object_.label.c_str());
            // Removes CKA_VALUE, which must therefore stay last in `wanted`. The lengths are asked
            // again for the ID alone, and readValues below uses the shortened list.
            wanted.pop_back();
            rv = reader_.readLengths(wanted);
        }
        if (reported("Get SECRET_KEY Value ulErr", rv) != CKR_OK) return false;
        takeDetailIfRead(detail, reader_.readValues(wanted));
        return true;
    }

    const QXXP11_Session& session_;
    QXXP11_Object& object_;
    AttributeReader reader_;
};

}  // namespace

int QXXP11_GetObjectList(QXXP11_Session* session, QXXP11_Object* filter, QXXP11_ObjectList* list) {
    return withSession(__func__, session, [&]() -> CK_RV {
        if (!list) return kBadArgument;
        // Leaves out session objects, with or without a filter.
        std::vector attributes{flagAttribute(CKA_TOKEN, true)};
        if (filter) QX_TRY(addFilter(*session, *filter, attributes));

        std::vector<CK_OBJECT_HANDLE> handles;
        const CK_RV rv = findAll(*session, attributes, handles);
        // Logged before the result is tested, so that a failed search shows how many handles it
        // had collected.
        QX_DEBUG("Objects count:%d", lengthOf(handles));
        QX_TRY(rv);

        QXXP11_ObjectList objects;
        for (const CK_OBJECT_HANDLE handle : handles) {
            QXXP11_Object object;
            // The handle stays in the listed record, so that a later operation in this session can
            // do without a search.
            object.handle = handle;
            // A value too long for memory costs the object its detail, not the caller the list.
            if (guardedOr(true, [&] { return ListedObject(*session, object).read(); }))
                objects.push_back(std::move(object));
        }
        *list = std::move(objects);
        return CKR_OK;
    });
}

int QXXP11_ReleaseObjectList(QXXP11_ObjectList* list) {
    // Assigning a new list gives back the storage as well, which clear() would keep.
    if (list) *list = QXXP11_ObjectList{};
    return kOk;
}

}  // namespace vela
