/*
 * Turns one certificate or CRL extension into a tree of named values. readExtension looks up
 * OpenSSL's method for the type, DecodedValue decodes the extension and owns the structure, and
 * readValue picks a reader by NID; the readers share the helpers for general names, qualifiers and
 * notices. The tree must be complete before readExtension returns, because the decoded structure
 * is freed there. qxxCrypt_ExtensionValue takes another path and hands out the bytes undecoded.
 * The order of items is part of the result: extension_text.cpp finds values in such trees by
 * position.
 */
#include "toolkit/x509/extension_list.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <new>

#include "support/format.h"
#include "support/guard.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/oid.h"
#include "toolkit/x509/crl.h"
#include "toolkit/x509/name_parser.h"

namespace vela {
namespace {

using Attrs = std::vector<Attr>;

constexpr std::size_t kIpv4Size = 4;
// Counts the closing NUL, so a line holds at most 255 characters.
constexpr int kDirNameSize = 256;

Attr ofString(std::string name, const ASN1_STRING* string) {
    return Attr::ofValue(std::move(name), stringBytes(string));
}

Attr ofText(std::string name, std::string_view text) {
    return Attr::ofValue(std::move(name), bytesOf(text));
}

// Takes the bytes as the machine holds them, so the order promised in the header rests on a
// little-endian platform: 3 becomes 03 00 00 00.
Attr ofInt(std::string name, std::int32_t number) {
    return Attr::ofValue(std::move(name), bytesOf(&number, sizeof number));
}

Attr unsupported(std::string name) {
    return ofText(std::move(name), "<UNSUPPORTED>");
}

/// OpenSSL's one-line text of the name ("/CN=a/O=b", whole attributes up to 255 characters), with the names
/// of the toolkit's own table, such as "Email".
std::string oneLine(const X509_NAME* name) {
    std::string line;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* attribute = X509_NAME_get_entry(name, i);
        // A name of one attribute lets OpenSSL format and escape that value alone, so that only
        // the key in front of it has to be swapped.
        const NamePtr alone{X509_NAME_new()};
        if (!alone || !X509_NAME_add_entry(alone.get(), attribute, -1, 0)) throw std::bad_alloc{};
        std::array<char, kDirNameSize> text{};
        X509_NAME_oneline(alone.get(), text.data(), kDirNameSize);
        // The value as OpenSSL writes it, escapes and all, stands after the first '='.
        const std::string_view pair = text.data();
        const auto equals = pair.find('=');
        // X509_NAME_oneline leaves out an attribute that does not fit its buffer whole. The text
        // is then empty, has no '=', and the line ends with the attributes before it.
        if (equals == pair.npos) break;
        const std::string piece =
            '/' + oidShortName(X509_NAME_ENTRY_get_object(attribute)) + std::string{pair.substr(equals)};
        // After 250 characters a piece of 5 still fits, while one of 6 would make 256 and leave no
        // room for a NUL. The loop stops there instead of trying later, shorter attributes, so the
        // line is always an unbroken run from the start of the name.
        if (line.size() + piece.size() >= kDirNameSize) break;
        line += piece;
    }
    return line;
}

std::string addressText(ByteView address) {
    if (address.size() != kIpv4Size) return std::string{textOf(address)};
    return formatText("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

// Gives one item for a name of whatever type, so positions in the result match those in the
// certificate. The types without a reader keep their place with a fixed text.
Attr ofGeneralName(const GENERAL_NAME* name) {
    switch (name->type) {
        // Only the content is kept; the identifier that says what kind of other name it is does
        // not reach the result.
        case GEN_OTHERNAME: return Attr::ofValue("othername", contentBytes(name->d.otherName->value));
        case GEN_EMAIL: return ofString("Email", name->d.rfc822Name);
        case GEN_DNS: return ofString("DNS", name->d.dNSName);
        case GEN_X400: return unsupported("X400Name");
        case GEN_DIRNAME: return ofText("DirName", oneLine(name->d.directoryName));
        case GEN_URI: return ofString("URI", name->d.uniformResourceIdentifier);
        case GEN_IPADD: return ofText("IP Address", addressText(stringBytes(name->d.iPAddress)));
        case GEN_RID: return ofText("Registered ID", oidLongName(name->d.registeredID));
        // The other eight types of a GeneralName have their cases above, which leaves
        // ediPartyName.
        default: return unsupported("EdiPartyName");
    }
}

Attrs qxxCrypt_GeneralNamesToList(const GENERAL_NAMES* names) {
    Attrs items;
    for (const GENERAL_NAME* name : itemsOf<GENERAL_NAME>(names)) items.push_back(ofGeneralName(name));
    return items;
}

Attrs readNoticeReference(const NOTICEREF* reference) {
    // An item is added only for a part that is there, so the positions of the later ones shift:
    // without an organization, the first number stands at 0.
    Attrs items;
    if (reference->organization) items.push_back(ofString("Organization", reference->organization));
    for (const ASN1_INTEGER* number : itemsOf<ASN1_INTEGER>(reference->noticenos))
        items.push_back(Attr::ofValue("Number", contentBytes(number)));
    return items;
}

Attrs readUserNotice(const USERNOTICE* notice) {
    Attrs items;
    // The reference comes first when there is one, which moves the notice text from position 0 to
    // 1.
    if (notice->noticeref)
        items.push_back(Attr::ofList("Notice Reference", readNoticeReference(notice->noticeref)));
    if (notice->exptext) items.push_back(ofString("Notice Text", notice->exptext));
    return items;
}

Attr ofQualifier(const POLICYQUALINFO* qualifier) {
    switch (OBJ_obj2nid(qualifier->pqualid)) {
        case NID_id_qt_cps: return ofString("CPS", qualifier->d.cpsuri);
        case NID_id_qt_unotice: return Attr::ofList("UserNotice", readUserNotice(qualifier->d.usernotice));
        // An unknown qualifier keeps its name and its place, but its content is dropped.
        default: return Attr::ofValue(oidShortName(qualifier->pqualid), {});
    }
}

Attrs qxxCrypt_PolicyQualifiersToList(const STACK_OF(POLICYQUALINFO) * qualifiers) {
    Attrs items;
    for (const POLICYQUALINFO* qualifier : itemsOf<POLICYQUALINFO>(qualifiers))
        items.push_back(ofQualifier(qualifier));
    return items;
}

// One reader for each type of extension.

Attr readString(const ASN1_STRING* string) {
    // Serves bit strings and octet strings alike, as OpenSSL holds both in an ASN1_STRING. The
    // count of unused bits is no part of the data: a keyUsage encoded as 03 02 05 A0 gives the
    // single byte A0.
    return ofString({}, string);
}

Attr readNumber(const ASN1_INTEGER* number) {
    return Attr::ofValue({}, contentBytes(number));
}

// Folds the list into one number, so order and duplicates are lost. serverAuth, clientAuth and
// timeStamping give 0x01 | 0x02 = 3, since timeStamping is not read back.
Attr readPurposes(const EXTENDED_KEY_USAGE* usage) {
    int bits = 0;
    for (const ASN1_OBJECT* oid : itemsOf<ASN1_OBJECT>(usage)) {
        const auto* purpose = std::ranges::find(kPurposes, OBJ_obj2nid(oid), &Purpose::nid);
        // A purpose that the table lacks is passed over without an error. The result may thus be 0
        // for an extension that does list purposes.
        if (purpose != std::end(kPurposes) && purpose->isReadBack) bits |= purpose->bit;
    }
    return ofInt({}, bits);
}

Attr readAltNames(const GENERAL_NAMES* names) {
    return Attr::ofList({}, qxxCrypt_GeneralNamesToList(names));
}

Attr readConstraints(const BASIC_CONSTRAINTS* constraints) {
    // "CA" is written even when it is false, so it is always item 0 and the path length, if any,
    // item 1. A DER TRUE is held as 0xFF, not 1, which makes the bytes FF 00 00 00; test for
    // nonzero.
    Attrs items{ofInt("CA", constraints->ca)};
    if (constraints->pathlen) items.push_back(Attr::ofValue("PATHLEN", contentBytes(constraints->pathlen)));
    return Attr::ofList({}, std::move(items));
}

Attr readPolicies(const CERTIFICATEPOLICIES* policies) {
    Attrs items;
    for (const POLICYINFO* policy : itemsOf<POLICYINFO>(policies)) {
        // A policy without qualifiers still gives an item, with an empty list, so its identifier
        // is not lost.
        items.push_back(Attr::ofList(oidShortName(policy->policyid),
                                     qxxCrypt_PolicyQualifiersToList(policy->qualifiers)));
    }
    return Attr::ofList({}, std::move(items));
}

Attr readAuthorityKeyId(const AUTHORITY_KEYID* id) {
    Attrs items;
    // All three parts are optional. The key identifier goes first because authorityKeyId in
    // extension_text.cpp looks for it only at the front.
    if (id->keyid) items.push_back(ofString("keyid", id->keyid));
    if (id->issuer) items.push_back(Attr::ofList("issuer", qxxCrypt_GeneralNamesToList(id->issuer)));
    if (id->serial) items.push_back(Attr::ofValue("serial", contentBytes(id->serial)));
    return Attr::ofList({}, std::move(items));
}

// The items of all points go into one flat list with nothing to mark where a point ends, so a
// reader can't tell from it which "reasons" belong to which "fullname".
Attr readDistributionPoints(const CRL_DIST_POINTS* points) {
    Attrs items;
    for (const DIST_POINT* point : itemsOf<DIST_POINT>(points)) {
        // The name of a point is optional, hence the null checks before its type is read. The type
        // decides which member of the union is valid.
        const DIST_POINT_NAME* name = point->distpoint;
        if (name && name->type == kFullName)
            items.push_back(Attr::ofList("fullname", qxxCrypt_GeneralNamesToList(name->name.fullname)));
        if (point->reasons) items.push_back(unsupported("reasons"));
        if (point->CRLissuer)
            items.push_back(Attr::ofList("CRLIssuer", qxxCrypt_GeneralNamesToList(point->CRLissuer)));
        if (name && name->type == kRelativeName) items.push_back(unsupported("RelativeName"));
    }
    return Attr::ofList({}, std::move(items));
}

Attr readAccess(const AUTHORITY_INFO_ACCESS* descriptions) {
    Attrs items;
    for (const ACCESS_DESCRIPTION* access : itemsOf<ACCESS_DESCRIPTION>(descriptions))
        items.push_back(Attr::ofList(oidShortName(access->method), {ofGeneralName(access->location)}));
    return Attr::ofList({}, std::move(items));
}

/// An extension's value, decoded by OpenSSL's method for its type.
class DecodedValue {
public:
    // The method is kept beside the value because it decides how the value is freed. A value that
    // does not decode leaves NULL, which the bool operator reports.
    DecodedValue(X509_EXTENSION* extension, const X509V3_EXT_METHOD* method)
        : method_(method), value_(X509V3_EXT_d2i(extension)) {}
    // The object owns the decoded structure, and a copy would free it a second time.
    DecodedValue(const DecodedValue&) = delete;
    DecodedValue& operator=(const DecodedValue&) = delete;
    ~DecodedValue() {
        // With an ASN.1 item the value is freed by that item, and ASN1_item_free accepts NULL.
        // Methods without one bring their own ext_free, which is called only for a value that was
        // decoded.
        if (method_->it) {
            ASN1_item_free(static_cast<ASN1_VALUE*>(value_), ASN1_ITEM_ptr(method_->it));
        } else if (value_) {
            method_->ext_free(value_);
        }
    }

    explicit operator bool() const { return value_ != nullptr; }

    // The cast is unchecked: T must be the structure that OpenSSL decodes for this extension's
    // type.
    template <class T>
    const T* get() const {
        return static_cast<const T*>(value_);
    }

    // T comes from the reader's own parameter, so cast and reader can't disagree. What remains to
    // get right is the pairing of NID and reader in readValue.
    template <class T>
    Attr readWith(Attr (*reader)(const T*)) const {
        return reader(get<T>());
    }

private:
    const X509V3_EXT_METHOD* method_;
    void* value_;
};

// The value must have decoded, and `nid` must be that of its method. `out` may be filled even when
// the result is kCallFailed, so use it only after kOk.
int readValue(int nid, const DecodedValue& value, Attr& out) {
    switch (nid) {
        case NID_netscape_cert_type:
        case NID_subject_key_identifier:
        case NID_key_usage: out = value.readWith(readString); return kOk;
        case NID_crl_number: out = value.readWith(readNumber); return kOk;
        case NID_ext_key_usage: out = value.readWith(readPurposes); return kOk;
        case NID_subject_alt_name:
        case NID_issuer_alt_name: out = value.readWith(readAltNames); return kOk;
        case NID_basic_constraints: out = value.readWith(readConstraints); return kOk;
        // The rest must have an item.
        case NID_certificate_policies: out = value.readWith(readPolicies); break;
        case NID_authority_key_identifier: out = value.readWith(readAuthorityKeyId); break;
        case NID_info_access: out = value.readWith(readAccess); break;
        // A point may be empty and give no item, but there must be one.
        case NID_crl_distribution_points:
            out = value.readWith(readDistributionPoints);
            // Counts the points rather than the items, so one point with no parts gives kOk and an
            // empty list.
            return sk_DIST_POINT_num(value.get<CRL_DIST_POINTS>()) > 0 ? kOk : kCallFailed;
        default: return kNotSupported;
    }
    return out.items.empty() ? kCallFailed : kOk;
}

}  // namespace

// The search starts after position -1, that is, at the first extension. Without a match the index
// is -1, for which X509v3_get_ext gives NULL. The list still owns what is returned.
X509_EXTENSION* firstExtension(const X509_EXTENSIONS* list, const ASN1_OBJECT* type) {
    return X509v3_get_ext(list, X509v3_get_ext_by_OBJ(list, type, -1));
}

int readExtension(X509_EXTENSION* extension, Attr& out, int* critical) {
    const X509V3_EXT_METHOD* method = X509V3_EXT_get(extension);
    if (!method) return kCallFailed;
    const DecodedValue value{extension, method};
    if (!value) return kMalformedData;
    // Set once the value has decoded but before its type is judged, so the flag is also valid
    // after kNotSupported or the kCallFailed of an empty list.
    if (critical) *critical = X509_EXTENSION_get_critical(extension);
    return readValue(method->ext_nid, value, out);
}

int qxxCrypt_ExtensionToText(X509_EXTENSION* extension, QXXCryptAttrList* list, int* critical) {
    // oneLine throws std::bad_alloc, so the reading has to run inside the guard.
    return guarded([&] {
        if (!extension || !list) return kBadArgument;
        Attr content;
        QX_TRY(readExtension(extension, content, critical));
        return writeAttrList(*list, content);
    });
}

// Needs no method for the type, so it also serves extensions that readExtension refuses, and a
// value that would not decode is handed out as it stands.
int qxxCrypt_ExtensionValue(X509_EXTENSION* extension, QXXCryptBlob* out, int* critical) {
    if (!out) return kBadArgument;
    if (!extension) return kCallFailed;
    const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
    if (nid == NID_id_pkix_OCSP_CrlID || nid == NID_id_pkix_OCSP_acceptableResponses) return kCallFailed;
    // Set before the blob is filled, so the flag stands even if the buffer turns out too small.
    if (critical) *critical = X509_EXTENSION_get_critical(extension);
    return qxxCrypt_SetBlob(*out, stringBytes(X509_EXTENSION_get_data(extension)));
}

int qxxCrypt_SetBlob(QXXCryptBlob& blob, ByteView bytes) {
    return writeBlob(blob, bytes, Shortfall::kKeepLength);
}

}  // namespace vela
