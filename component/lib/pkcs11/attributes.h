// An object's attributes: naming them in a template, and reading them. Internal to the layer.
#pragma once

#include <span>
#include <vector>

#include "pkcs11/object.h"
#include "pkcs11/session_call.h"

namespace vela {

inline constexpr CK_BBOOL kTrue = CK_TRUE;
inline constexpr CK_BBOOL kFalse = CK_FALSE;

/// These refer to the value, which must outlive the template.
inline CK_ATTRIBUTE bytesAttribute(CK_ATTRIBUTE_TYPE type, ByteView value) {
    return {type, asInput(value.data()), countOf(value)};
}
inline CK_ATTRIBUTE numberAttribute(CK_ATTRIBUTE_TYPE type, const CK_ULONG* value) {
    return {type, asInput(value), sizeof *value};
}
inline CK_ATTRIBUTE flagAttribute(CK_ATTRIBUTE_TYPE type, bool value) {
    return {type, asInput(value ? &kTrue : &kFalse), sizeof(CK_BBOOL)};
}

/// An attribute of any length, and where its value goes.
struct WantedAttribute {
    CK_ATTRIBUTE_TYPE type;
    AttributeValue* value;
};

using WantedAttributes = std::vector<WantedAttribute>;

class AttributeReader {
public:
    AttributeReader(const QXXP11_Session& session, CK_OBJECT_HANDLE object)
        : session_(session), object_(object) {}

    /// One query into the caller's buffers. Afterwards each length is within its buffer, and 0 for a value
    /// that is unavailable.
    CK_RV query(std::span<CK_ATTRIBUTE> attributes) const;

    CK_RV readKeyType(CK_KEY_TYPE& keyType) const;

    /// Makes each value as long as the token says it is; then `readValues` fills them.
    CK_RV readLengths(const WantedAttributes& wanted) const;
    CK_RV readValues(const WantedAttributes& wanted) const;

    /// Both steps.
    CK_RV read(const WantedAttributes& wanted) const;

private:
    const QXXP11_Session& session_;
    CK_OBJECT_HANDLE object_;
};

// What each kind of detail is read from. The attribute that identifies the object is the caller's to name.
WantedAttributes certificateAttributes(QXXP11_CertificateDetail& detail, WantedAttribute identity);
/// By the detail's key type; the identity alone for one that is neither RSA nor EC.
WantedAttributes keyAttributes(QXXP11_PublicKeyDetail& detail, WantedAttribute identity);

/// Whether a read failed because the token keeps a value secret.
bool isSensitive(CK_RV rv);

/// The text of a label: up to its first NUL, and no more than a record keeps.
std::string labelText(ByteView label);

}  // namespace vela
