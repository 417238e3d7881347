// Finding objects on a token.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "pkcs11/object.h"

namespace vela {

/// The most handles that one question to the token brings.
inline constexpr CK_ULONG kSearchBatch = 128;

/// The first kSearchBatch objects that match the `count` attributes.
int QXXP11_FindObject(QXXP11_Session* session, CK_OBJECT_HANDLE handles[kSearchBatch],
                      CK_ATTRIBUTE* attributes, CK_ULONG count, CK_ULONG* found);

// The rest is internal to the layer.

/// What the token calls the objects of one kind.
struct KindOnToken {
    QXXP11_ObjectKind kind;
    CK_OBJECT_CLASS objectClass;
    CK_KEY_TYPE secretKeyType = CK_UNAVAILABLE_INFORMATION;
};

/// NULL for a kind that the layer does not serve.
const KindOnToken* kindOnToken(QXXP11_ObjectKind kind);

/// kObjectUnknown for a type that the layer does not serve.
QXXP11_ObjectKind secretKeyKind(CK_KEY_TYPE keyType);

/// CKA_LABEL as a search names it. It refers to `label`.
CK_ATTRIBUTE labelAttribute(const QXXP11_Session& session, const std::string& label);

/// Every match.
CK_RV findAll(const QXXP11_Session& session, std::span<CK_ATTRIBUTE> attributes,
              std::vector<CK_OBJECT_HANDLE>& handles);

/// The only match; else kP11NoSuchObject or kP11SeveralObjects.
CK_RV findOne(const QXXP11_Session& session, std::span<CK_ATTRIBUTE> attributes, CK_OBJECT_HANDLE& handle);

using QXXP11_FindTemplate = std::array<CK_ATTRIBUTE, 4>;

/// The search for a token object of a kind that the layer serves, by its label or its ID.
QXXP11_FindTemplate findTemplate(QXXP11_ObjectKind kind, bool isPrivate, CK_ATTRIBUTE identity);

/// Gives a record that has no handle the one of the object with this identity, or by default with its label.
CK_RV locate(const QXXP11_Session& session, QXXP11_Object& object, std::optional<CK_ATTRIBUTE> identity = {});

/// A private object needs the login, as the session last saw it.
CK_RV checkAccess(const QXXP11_Session& session, const QXXP11_Object& object);

}  // namespace vela
