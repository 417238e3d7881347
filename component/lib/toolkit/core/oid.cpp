/*
 * Translates between OpenSSL object identifiers and text, with a small table that is searched
 * before OpenSSL's own. Both directions meet in the dotted form: a name found in the table is
 * parsed from its dotted text, and an identifier is first written dotted and then compared with
 * the table. What the table lacks goes to OpenSSL.
 */
#include "toolkit/core/oid.h"

#include <openssl/objects.h>

#include <string_view>

namespace vela {
namespace {

struct OwnOid {
    const char* dotted;
    // An entry with a dotted form alone has it as both names, so a search for its name gives the
    // digits.
    std::string_view shortName = dotted;
    std::string_view longName = dotted;
};

constexpr OwnOid kOwnOids[] = {
    {"1.3.6.1.4.1.311.20.2.2", "msSmartcardLogin", "Microsoft Smartcardlogin"},
    {"2.5.29.9", "subjectDirectoryAttributes", "X509v3 Subject Directory Attributes"},
    {"2.16.886.1.100.2.51"},
    {"2.16.886.1.100.2.1"},
    {"2.16.886.1.100.2.101"},
    {"2.16.886.1.100.2.2"},
    {"2.16.886.1.100.2.102"},
    {"1.2.840.113549.1.9.1", "Email", "emailAddress"},
    {"2.16.886.1.100.2.202"},
    {"1.3.6.1.5.5.7.12.2", "msCMCData", "Microsoft CMC data"},
    {"1.2.840.113635.100.6.32", "appleMerchantID", "Apple Pay Merchant Identifier"},
};

std::string nameOf(const ASN1_OBJECT* oid, std::string_view OwnOid::*ownName,
                   const char* (*libraryName)(int)) {
    std::string dotted = oidDotted(oid);
    for (const OwnOid& own : kOwnOids) {
        if (dotted == own.dotted) return std::string{own.*ownName};
    }
    const int nid = OBJ_obj2nid(oid);
    const char* name = nid == NID_undef ? nullptr : libraryName(nid);
    return name ? name : dotted;
}

}  // namespace

OidPtr oidFromText(const char* text) {
    if (!text) return nullptr;
    for (const OwnOid& own : kOwnOids) {
        if (text == own.shortName || text == own.longName) return oidFromDotted(own.dotted);
    }
    // With 0 OpenSSL takes names as well as digits; the 1 in oidFromDotted allows digits alone.
    return OidPtr{OBJ_txt2obj(text, 0)};
}

OidPtr oidFromDotted(const char* text) {
    return OidPtr{text ? OBJ_txt2obj(text, 1) : nullptr};
}

std::string oidDotted(const ASN1_OBJECT* oid) {
    const int length = OBJ_obj2txt(nullptr, 0, oid, 1);
    if (length <= 0) return {};
    std::string text(length, '\0');
    // The length leaves out the NUL, which lands on the string's own terminator.
    OBJ_obj2txt(text.data(), length + 1, oid, 1);
    return text;
}

std::string oidShortName(const ASN1_OBJECT* oid) {
    return nameOf(oid, &OwnOid::shortName, OBJ_nid2sn);
}

std::string oidLongName(const ASN1_OBJECT* oid) {
    return nameOf(oid, &OwnOid::longName, OBJ_nid2ln);
}

}  // namespace vela
