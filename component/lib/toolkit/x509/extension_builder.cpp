/*
 * Turns a caller's value into a DER-encoded extension and puts it into a list of extensions. The
 * extension's name picks a row of a table, whose encoder reads the untyped value and produces the
 * DER. The new extension is then appended and the old one of its type removed. Since encoding
 * comes first, a value that is rejected leaves the list as it was.
 */
#include "toolkit/x509/extension_builder.h"

#include <openssl/x509v3.h>

#include <algorithm>

#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/name_parser.h"

namespace vela {
namespace {

using PurposesPtr = Owned<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>;

// The type also says which member of the name's union is in use.
constexpr int kFullName = 0;
constexpr int kBitsPerByte = 8;

// An owner's deleter takes just the pointer, whereas OpenSSL's function also wants to be told how
// to free the items.
void freeValueList(STACK_OF(CONF_VALUE) * list) {
    sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
}

template <class Owner, class Encoder>
int encodeValue(const Owner& value, Encoder encoder, Bytes& der) {
    return encodeDer(value.get(), encoder, der) == kOk ? kOk : kCallFailed;
}

// The result is a view of the caller's memory, not a copy, and may be used only after kOk.
int readBlob(const void* record, ByteView& bytes) {
    const auto* blob = static_cast<const QXXCryptBlob*>(record);
    bytes = bytesOf(blob->data, blob->length);
    return isRange(blob->data, blob->length) ? kOk : kBadArgument;
}

int readNames(const void* record, GeneralNamesPtr& names) {
    names = qxxCrypt_GeneralNamesFromText(static_cast<const char*>(record));
    return names ? kOk : kMalformedData;
}

// DER writes a list of named bits without trailing zeros, so the bytes 06 00 are cut to 06, and
// bytes that are all zero leave an empty bit string.
int encodeBits(const void* record, Bytes& der) {
    ByteView bytes;
    QX_TRY(readBlob(record, bytes));
    while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
    return encodeValue(newString(V_ASN1_BIT_STRING, bytes), i2d_ASN1_BIT_STRING, der);
}

int encodeOctets(const void* record, Bytes& der) {
    ByteView bytes;
    QX_TRY(readBlob(record, bytes));
    return encodeValue(newString(V_ASN1_OCTET_STRING, bytes), i2d_ASN1_OCTET_STRING, der);
}

int encodeNumber(const void* record, Bytes& der) {
    ByteView bytes;
    QX_TRY(readBlob(record, bytes));
    const IntegerPtr number{ASN1_INTEGER_new()};
    QX_TRY(qxxCrypt_SetIntegerBytes(number.get(), bytes));
    return encodeValue(number, i2d_ASN1_INTEGER, der);
}

int encodePurposes(const void* record, Bytes& der) {
    ByteView bytes;
    QX_TRY(readBlob(record, bytes));
    // The first byte holds the low bits: 01 02 gives the mask 0x0201. Missing bytes count as 0,
    // and those after the second are ignored.
    const int mask = (bytes.empty() ? 0 : bytes[0]) | (bytes.size() > 1 ? bytes[1] << kBitsPerByte : 0);
    const PurposesPtr purposes{EXTENDED_KEY_USAGE_new()};
    if (!purposes) return kOutOfMemory;
    for (const Purpose& purpose : kPurposes) {
        // OBJ_nid2obj gives OpenSSL's own constant objects, which the freeing of the list leaves
        // alone.
        if ((mask & purpose.bit) && !sk_ASN1_OBJECT_push(purposes.get(), OBJ_nid2obj(purpose.nid)))
            return kOutOfMemory;
    }
    return encodeValue(purposes, i2d_EXTENDED_KEY_USAGE, der);
}

int encodeNames(const void* record, Bytes& der) {
    GeneralNamesPtr names;
    QX_TRY(readNames(record, names));
    return encodeValue(names, i2d_GENERAL_NAMES, der);
}

int encodeDistributionPoint(const void* record, Bytes& der) {
    GeneralNamesPtr names;
    QX_TRY(readNames(record, names));
    const Owned<CRL_DIST_POINTS, CRL_DIST_POINTS_free> points{sk_DIST_POINT_new_reserve(nullptr, 1)};
    DIST_POINT* point = points ? DIST_POINT_new() : nullptr;
    if (!point) return kOutOfMemory;
    // The push cannot fail, as the place was reserved above. From here on the list owns the point,
    // and an early return frees both.
    sk_DIST_POINT_push(points.get(), point);
    point->distpoint = DIST_POINT_NAME_new();
    if (!point->distpoint) return kOutOfMemory;
    point->distpoint->type = kFullName;
    // The names are given up only now that the point can take them; until then their own pointer
    // frees them.
    point->distpoint->name.fullname = names.release();
    return encodeValue(points, i2d_CRL_DIST_POINTS, der);
}

// The text is in the form of OpenSSL's configuration files. "CA:TRUE,pathlen:0" is split into two
// pairs of name and value and encoded as 30 06 01 01 FF 02 01 00. An unknown name makes the
// conversion give null, and so kBadConstraints.
int encodeConstraints(const void* record, Bytes& der) {
    const Owned<STACK_OF(CONF_VALUE), freeValueList> values{
        X509V3_parse_list(static_cast<const char*>(record))};
    if (!values) return kBadConstraints;
    const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_basic_constraints);
    const Owned<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free> constraints{
        static_cast<BASIC_CONSTRAINTS*>(method->v2i(method, nullptr, values.get()))};
    return constraints ? encodeValue(constraints, i2d_BASIC_CONSTRAINTS, der) : kBadConstraints;
}

// The record is a structure of three optional parts, and a null one is left out. Each part is read
// into an owner of its own and then released to the identifier, which frees what it has so far if
// a later part fails.
int encodeAuthorityKeyId(const void* record, Bytes& der) {
    const auto& parts = *static_cast<const QXXCryptAuthorityKeyId*>(record);
    const Owned<AUTHORITY_KEYID, AUTHORITY_KEYID_free> id{AUTHORITY_KEYID_new()};
    if (!id) return kOutOfMemory;
    if (parts.keyId) {
        ByteView bytes;
        QX_TRY(readBlob(parts.keyId, bytes));
        id->keyid = newString(V_ASN1_OCTET_STRING, bytes).release();
    }
    GeneralNamesPtr issuer;
    if (parts.issuer) QX_TRY(readNames(parts.issuer, issuer));
    id->issuer = issuer.release();
    IntegerPtr serial;
    if (parts.serial) QX_TRY(serialFromText(parts.serial, serial));
    id->serial = serial.release();
    return encodeValue(id, i2d_AUTHORITY_KEYID, der);
}

// The type behind `record` depends on the row: a QXXCryptBlob for bits, octets, numbers and
// purposes, a text for names, distribution points and constraints, and a QXXCryptAuthorityKeyId
// for the last. Nothing can check it, so the caller's value must match the extension's name.
struct ValueForm {
    int nid;
    int (*encode)(const void* record, Bytes& der);
};

constexpr ValueForm kValueForms[] = {
    {NID_netscape_cert_type, encodeBits},       {NID_key_usage, encodeBits},
    {NID_subject_key_identifier, encodeOctets}, {NID_crl_number, encodeNumber},
    {NID_ext_key_usage, encodePurposes},        {NID_subject_alt_name, encodeNames},
    {NID_issuer_alt_name, encodeNames},         {NID_crl_distribution_points, encodeDistributionPoint},
    {NID_basic_constraints, encodeConstraints}, {NID_authority_key_identifier, encodeAuthorityKeyId},
};

/// The old extension goes only once the new one is in.
int replaceExtension(X509_EXTENSIONS*& list, const ASN1_OBJECT* type, ByteView der, int critical) {
    const ExtensionPtr extension = qxxCrypt_ExtensionFromDER(type, der, critical);
    if (!extension) return kCallFailed;
    // The new extension goes to the end, so this index stays right: with the old one at 0 of 2,
    // the new one lands at 2 and 0 is deleted. Without an old one the index is -1, for which the
    // deletion gives null, and freeing null does nothing.
    const int old = X509v3_get_ext_by_OBJ(list, type, -1);
    QX_TRY(appendExtension(list, extension));
    X509_EXTENSION_free(X509v3_delete_ext(list, old));
    return kOk;
}

}  // namespace

int qxxCrypt_SetExtensionFromValue(X509_EXTENSIONS*& list, const char* name, const void* value,
                                   int critical) {
    QXXCrypt_Init();
    const OidPtr type = oidFromText(name);
    if (!type) return kBadArgument;
    // An identifier that OpenSSL does not know has the number NID_undef, which is in no row, and
    // so ends as kNotSupported.
    const auto* form = std::ranges::find(kValueForms, OBJ_obj2nid(type.get()), &ValueForm::nid);
    if (form == std::end(kValueForms)) return kNotSupported;
    if (!value) return kBadArgument;
    Bytes der;
    QX_TRY(form->encode(value, der));
    return replaceExtension(list, type.get(), der, critical);
}

// Decodes the purposes already present, adds one and replaces the whole extension, so `critical`
// also overrides the old setting. A purpose that is already listed is added again.
int qxxCrypt_AddExtendedKeyUsageOID(X509_EXTENSIONS*& list, const char* name, const char* purpose,
                                    int critical) {
    QXXCrypt_Init();
    const OidPtr type = oidFromText(name);
    OidPtr added = oidFromDotted(purpose);
    if (!type || !added) return kBadArgument;
    if (OBJ_obj2nid(type.get()) != NID_ext_key_usage) return kNotSupported;

    X509_EXTENSION* old = firstExtension(list, type.get());
    const PurposesPtr purposes{old ? static_cast<EXTENDED_KEY_USAGE*>(X509V3_EXT_d2i(old))
                                   : EXTENDED_KEY_USAGE_new()};
    if (!purposes) return old ? kMalformedData : kOutOfMemory;
    // The place is reserved first because the push below takes over the released object, which
    // would leak if the push failed.
    if (!sk_ASN1_OBJECT_reserve(purposes.get(), 1)) return kOutOfMemory;
    sk_ASN1_OBJECT_push(purposes.get(), added.release());
    Bytes der;
    QX_TRY(encodeValue(purposes, i2d_EXTENDED_KEY_USAGE, der));
    return replaceExtension(list, type.get(), der, critical);
}

// The DER becomes the content of the octet string that X.509 wraps around an extension's value.
// OpenSSL copies the type and the value, and the result is null on failure.
ExtensionPtr qxxCrypt_ExtensionFromDER(const ASN1_OBJECT* type, ByteView der, int critical) {
    const StringPtr value = newString(V_ASN1_OCTET_STRING, der);
    return ExtensionPtr{X509_EXTENSION_create_by_OBJ(nullptr, type, critical, value.get())};
}

// OpenSSL adds a copy, so the caller still owns its extension, and creates the list if it is null.
// The position -1 means the end.
int appendExtension(X509_EXTENSIONS*& list, const ExtensionPtr& extension) {
    return X509v3_add_ext(&list, extension.get(), -1) ? kOk : kOutOfMemory;
}

}  // namespace vela
