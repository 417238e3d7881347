/*
 * Searches a token by attribute templates, and translates between the layer's kinds and Cryptoki's
 * classes and key types. Every search goes through search(), which opens it, lets collect() fetch
 * the handles and closes it again, all under one lock. Listing asks until nothing more comes,
 * while the other searches stop after one batch. The templates only point at their values, so the
 * label or ID behind them must outlive the search.
 */
#include "pkcs11/search.h"

#include <algorithm>

#include "pkcs11/attributes.h"

namespace vela {
namespace {

// Templates and callers keep pointers to these rows, so the table needs static storage.
constexpr auto kKinds = std::to_array<KindOnToken>({
    {kObjectData, CKO_DATA},
    {kObjectCertificate, CKO_CERTIFICATE},
    {kObjectPublicKey, CKO_PUBLIC_KEY},
    {kObjectPrivateKey, CKO_PRIVATE_KEY},
    {kObjectDesKey, CKO_SECRET_KEY, CKK_DES},
    {kObjectDes2Key, CKO_SECRET_KEY, CKK_DES2},
    {kObjectDes3Key, CKO_SECRET_KEY, CKK_DES3},
    {kObjectAesKey, CKO_SECRET_KEY, CKK_AES},
    {kObjectRc4Key, CKO_SECRET_KEY, CKK_RC4},
});

enum class Extent { kFirstBatch, kAll };

CK_RV collect(const QXXP11_Session& session, Extent extent, std::vector<CK_OBJECT_HANDLE>& handles) {
    std::array<CK_OBJECT_HANDLE, kSearchBatch> batch{};
    CK_ULONG found = 0;
    // With kAll only an empty answer ends the loop: 300 matches come as 128, 128, 44 and 0.
    do {
        found = 0;
        QX_TRY(call(session, &CK_FUNCTION_LIST::C_FindObjects, batch.data(), kSearchBatch, &found));
        // The minimum keeps the copy inside the batch, whatever count the module reports.
        handles.insert(handles.end(), batch.begin(), batch.begin() + std::min(found, kSearchBatch));
    } while (found > 0 && extent == Extent::kAll);
    return CKR_OK;
}

CK_RV search(const QXXP11_Session& session, std::span<CK_ATTRIBUTE> attributes, Extent extent,
             std::vector<CK_OBJECT_HANDLE>& handles) {
    // Held until the search is closed, because a Cryptoki session can have only one search open at
    // a time.
    const auto lock = lockModules();
    // A failure returns at once, as there is then no open search to close.
    QX_TRY(call(session, &CK_FUNCTION_LIST::C_FindObjectsInit, attributes.data(), countOf(attributes)));
    // A search that is left open would block every later one.
    const CK_RV rv = guarded([&] { return collect(session, extent, handles); });
    // The result of closing is ignored; the caller gets that of the collecting.
    call(session, &CK_FUNCTION_LIST::C_FindObjectsFinal);
    return rv;
}

}  // namespace

int QXXP11_FindObject(QXXP11_Session* session, CK_OBJECT_HANDLE handles[kSearchBatch],
                      CK_ATTRIBUTE* attributes, CK_ULONG count, CK_ULONG* found) {
    return withSession(__func__, session, [&]() -> CK_RV {
        // No attributes at all are allowed when the count is 0, and such a search matches every
        // object that the session can see.
        if (!handles || !found || (count > 0 && !attributes)) return kBadArgument;
        std::vector<CK_OBJECT_HANDLE> matches;
        const CK_RV rv = search(*session, {attributes, count}, Extent::kFirstBatch, matches);
        // Done before the result is looked at, so a failed search reports the handles it got, if
        // any. One batch at most is collected, which is what the caller's array holds.
        std::ranges::copy(matches, handles);
        *found = countOf(matches);
        return rv;
    });
}

const KindOnToken* kindOnToken(QXXP11_ObjectKind kind) {
    const auto row = std::ranges::find(kKinds, kind, &KindOnToken::kind);
    return row == kKinds.end() ? nullptr : &*row;
}

QXXP11_ObjectKind secretKeyKind(CK_KEY_TYPE keyType) {
    for (const KindOnToken& row : kKinds) {
        // The class is compared as well, because rows of other classes have only a placeholder as
        // their key type.
        if (row.objectClass == CKO_SECRET_KEY && row.secretKeyType == keyType) return row.kind;
    }
    return kObjectUnknown;
}

CK_ATTRIBUTE labelAttribute(const QXXP11_Session& session, const std::string& label) {
    // The extra byte is the terminator that c_str() guarantees: "key" is searched for as four
    // bytes if the session counts it, otherwise as three.
    return bytesAttribute(CKA_LABEL,
                          bytesOf(label.c_str(), lengthOf(label) + (session.labelsCountNul ? 1 : 0)));
}

CK_RV findAll(const QXXP11_Session& session, std::span<CK_ATTRIBUTE> attributes,
              std::vector<CK_OBJECT_HANDLE>& handles) {
    return search(session, attributes, Extent::kAll, handles);
}

CK_RV findOne(const QXXP11_Session& session, std::span<CK_ATTRIBUTE> attributes, CK_OBJECT_HANDLE& handle) {
    std::vector<CK_OBJECT_HANDLE> matches;
    // One batch is enough, since two matches already settle that the object is not unique.
    QX_TRY(search(session, attributes, Extent::kFirstBatch, matches));
    if (matches.size() != 1) return matches.empty() ? kP11NoSuchObject : kP11SeveralObjects;
    // Written only for a single match; on failure the caller's handle keeps its value.
    handle = matches.front();
    return CKR_OK;
}

QXXP11_FindTemplate findTemplate(QXXP11_ObjectKind kind, bool isPrivate, CK_ATTRIBUTE identity) {
    // The kind must have a row, as it is not tested here. CKA_TOKEN leaves out session objects.
    return {numberAttribute(CKA_CLASS, &kindOnToken(kind)->objectClass), flagAttribute(CKA_TOKEN, true),
            flagAttribute(CKA_PRIVATE, isPrivate), identity};
}

CK_RV locate(const QXXP11_Session& session, QXXP11_Object& object, std::optional<CK_ATTRIBUTE> identity) {
    // An existing handle is trusted without asking the token, so one from another session must be
    // cleared first.
    if (object.handle != CK_INVALID_HANDLE) return CKR_OK;
    QXXP11_FindTemplate attributes =
        findTemplate(object.kind, object.isPrivate, identity.value_or(labelAttribute(session, object.label)));
    return findOne(session, attributes, object.handle);
}

CK_RV checkAccess(const QXXP11_Session& session, const QXXP11_Object& object) {
    return object.isPrivate && !isLoggedIn(session) ? CKR_USER_NOT_LOGGED_IN : CKR_OK;
}

}  // namespace vela
