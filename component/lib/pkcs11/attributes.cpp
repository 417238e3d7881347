/*
 * Reads attributes of one token object with C_GetAttributeValue, and lists which ones make up a
 * certificate or a public key. The reads all pass through query, which tidies the lengths that the
 * module reports. Values of unknown size take two rounds, first the lengths and then the bytes,
 * with the caller's vectors carrying the sizes from one to the other.
 */
#include "pkcs11/attributes.h"

#include <algorithm>

namespace vela {

CK_RV AttributeReader::query(std::span<CK_ATTRIBUTE> attributes) const {
    // The module overwrites each ulValueLen, so the capacities are kept here for the comparison
    // below.
    const std::vector<CK_ATTRIBUTE> asked(attributes.begin(), attributes.end());
    QX_TRY(call(session_, &CK_FUNCTION_LIST::C_GetAttributeValue, object_, attributes.data(),
                countOf(attributes)));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // This must precede the comparison: the marker is the largest CK_ULONG and would pass for
        // a value too long for its buffer.
        if (attributes[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) attributes[i].ulValueLen = 0;
        if (asked[i].pValue && attributes[i].ulValueLen > asked[i].ulValueLen) return CKR_BUFFER_TOO_SMALL;
    }
    return CKR_OK;
}

CK_RV AttributeReader::readKeyType(CK_KEY_TYPE& keyType) const {
    // The helper takes a pointer to const, yet the module writes keyType through it.
    CK_ATTRIBUTE attribute = numberAttribute(CKA_KEY_TYPE, &keyType);
    QX_TRY(query({&attribute, 1}));
    return attribute.ulValueLen == sizeof keyType ? CKR_OK : CKR_ATTRIBUTE_VALUE_INVALID;
}

CK_RV AttributeReader::readLengths(const WantedAttributes& wanted) const {
    std::vector<CK_ATTRIBUTE> attributes;
    for (const auto& [type, value] : wanted) attributes.push_back({type, nullptr, 0});
    QX_TRY(query(attributes));
    for (std::size_t i = 0; i < wanted.size(); ++i)
        wanted[i].value->assign(toInt(attributes[i].ulValueLen), 0);
    return CKR_OK;
}

CK_RV AttributeReader::readValues(const WantedAttributes& wanted) const {
    std::vector<CK_ATTRIBUTE> attributes;
    for (const auto& [type, value] : wanted) attributes.push_back(bytesAttribute(type, *value));
    QX_TRY(query(attributes));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // For an empty value, which has no buffer, this was only another question about its length.
        if (attributes[i].ulValueLen > wanted[i].value->size()) return CKR_BUFFER_TOO_SMALL;
        wanted[i].value->resize(attributes[i].ulValueLen);
    }
    return CKR_OK;
}

CK_RV AttributeReader::read(const WantedAttributes& wanted) const {
    // Without this step an empty vector would offer no buffer, and any value with content would
    // end in CKR_BUFFER_TOO_SMALL.
    QX_TRY(readLengths(wanted));
    return readValues(wanted);
}

WantedAttributes certificateAttributes(QXXP11_CertificateDetail& detail, WantedAttribute identity) {
    return {{CKA_SUBJECT, &detail.subject},
            identity,
            {CKA_ISSUER, &detail.issuer},
            {CKA_SERIAL_NUMBER, &detail.serialNumber},
            {CKA_VALUE, &detail.value}};
}

WantedAttributes keyAttributes(QXXP11_PublicKeyDetail& detail, WantedAttribute identity) {
    switch (detail.keyType) {
        case CKK_RSA:
            return {identity, {CKA_MODULUS, &detail.modulus}, {CKA_PUBLIC_EXPONENT, &detail.publicExponent}};
        case CKK_EC: return {identity, {CKA_EC_PARAMS, &detail.ecParams}, {CKA_EC_POINT, &detail.ecPoint}};
        default: return {identity};
    }
}

bool isSensitive(CK_RV rv) {
    return rv == CKR_ATTRIBUTE_SENSITIVE || rv == CKR_INFORMATION_SENSITIVE;
}

std::string labelText(ByteView label) {
    const std::string_view text = textOf(label);
    // Without a NUL, find gives npos and the capacity decides; substr then stops at the end of a
    // shorter text. The bytes "card\0\0" give "card".
    return std::string{text.substr(0, std::min(text.find('\0'), kLabelCapacity))};
}

}  // namespace vela
