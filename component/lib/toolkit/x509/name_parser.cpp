/*
 * Builds an X509_NAME or a list of general names from "key=value" items. Both start in splitItems,
 * with a newline between the attributes of a name and a tab between general names, so that a
 * "DirName" item can hold a whole name of several lines. One bad item rejects the entire text with
 * NULL, while lack of memory is thrown as std::bad_alloc, so callers have to tell the two apart
 * and be ready for the exception.
 */
#include "toolkit/x509/name_parser.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/result.h"
#include "support/text.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"

namespace vela {
namespace {

using GeneralNamePtr = Owned<GENERAL_NAME, GENERAL_NAME_free>;

// Limits the whole item, key and '=' included; for a "DirName" that is the complete inner name.
constexpr std::size_t kLongestItem = 1023;
constexpr std::size_t kLongestAddress = 16;
constexpr std::string_view kValueBlanks = " \t\r\n";

struct Alias {
    std::string_view key;
    const char* name;
};

// Keys are compared with their case. One that is not here goes to oidFromText unchanged.
constexpr Alias kAliases[] = {{"E", "Email"}, {"DN", "dnQualifier"}, {"dn", "dnQualifier"}, {"S", "ST"}};

struct Item {
    std::string key;
    std::string value;
};

/// The last item may be followed by a separator too.
std::optional<std::vector<Item>> splitItems(std::string_view text, char separator) {
    auto pieces = split(text, separator);
    // Drops one empty piece at the end, so "CN=a\nO=b\n" has two items and an empty text none. An
    // empty piece elsewhere has no '=' and fails the text.
    if (pieces.back().empty()) pieces.pop_back();
    std::vector<Item> items;
    for (const std::string_view piece : pieces) {
        // The first '=' divides, so a value may contain more of them. The value also loses a
        // trailing '\r', which lets lines end in "\r\n".
        const auto equals = piece.find('=');
        if (piece.size() > kLongestItem || equals == piece.npos) return std::nullopt;
        items.push_back({std::string{trim(piece.substr(0, equals))},
                         std::string{trim(piece.substr(equals + 1), kValueBlanks)}});
    }
    return items;
}

/// The UTF-8 text in the string type that OpenSSL chooses for the attribute, except that it never becomes a
/// T61String: OpenSSL fills one with Latin-1, which the name's text hands out as it stands.
StringPtr valueFrom(const ASN1_OBJECT* type, std::string_view text) {
    const ASN1_STRING_TABLE* rule = ASN1_STRING_TABLE_get(OBJ_obj2nid(type));
    unsigned long mask = rule ? rule->mask : DIRSTRING_TYPE;
    // The table's mask is narrowed by the global default unless the rule forbids it. countryName
    // has such a rule: PrintableString only, exactly two characters, so "DEU" gives NULL.
    if (!rule || !(rule->flags & STABLE_NO_MASK)) mask &= ASN1_STRING_get_default_mask();
    StringPtr value;
    ASN1_mbstring_ncopy(outPtr(value), bytesOf(text).data(), lengthOf(text), MBSTRING_UTF8,
                        mask & ~B_ASN1_T61STRING, rule ? rule->minsize : 0, rule ? rule->maxsize : 0);
    return value;
}

bool addAttribute(X509_NAME* name, const Item& item) {
    const auto* alias = std::ranges::find(kAliases, item.key, &Alias::key);
    const OidPtr type = oidFromText(alias == std::end(kAliases) ? item.key.c_str() : alias->name);
    const StringPtr value = type ? valueFrom(type.get(), item.value) : nullptr;
    // The finished string type is passed, not an MBSTRING_ flag, so OpenSSL takes the bytes as
    // they are and does not choose a type again. -1 and 0 append the attribute as an RDN of its
    // own. OpenSSL copies the object and the data, so both owners may free theirs.
    return value && X509_NAME_add_entry_by_OBJ(name, type.get(), ASN1_STRING_type(value.get()),
                                               ASN1_STRING_get0_data(value.get()),
                                               ASN1_STRING_length(value.get()), -1, 0);
}

/// From single-byte characters; NULL when the string type of `mask` cannot hold them.
StringPtr stringFrom(std::string_view text, unsigned long mask) {
    StringPtr string;
    // Each byte counts as one Latin-1 character. IA5String refuses bytes above 0x7F, while for
    // UTF8String they are converted: E9 becomes C3 A9.
    ASN1_mbstring_copy(outPtr(string), bytesOf(text).data(), lengthOf(text), MBSTRING_ASC, mask);
    return string;
}

StringPtr addressFrom(std::string_view text) {
    Bytes address;
    for (const std::string_view number : split(text, '.')) {
        const auto byte = parseDecimal<std::uint8_t>(number);
        if (!byte || address.size() == kLongestAddress) return nullptr;
        address.push_back(*byte);
    }
    return newString(V_ASN1_OCTET_STRING, address);
}

Owned<OTHERNAME, OTHERNAME_free> principalNameFrom(std::string_view text) {
    Owned<OTHERNAME, OTHERNAME_free> name{OTHERNAME_new()};
    StringPtr value = stringFrom(text, B_ASN1_UTF8STRING);
    // UTF-8 can hold every single-byte character, so a missing value is treated as lack of memory,
    // not as a bad text.
    if (!name || !value) throw std::bad_alloc{};
    name->type_id = OBJ_nid2obj(NID_ms_upn);
    // The name takes over the string, hence the release.
    ASN1_TYPE_set(name->value, V_ASN1_UTF8STRING, value.release());
    return name;
}

template <class Owner>
GeneralNamePtr generalName(int type, Owner value) {
    // NULL here means that the text did not parse, and is passed on as such.
    if (!value) return nullptr;
    GeneralNamePtr name{GENERAL_NAME_new()};
    if (!name) throw std::bad_alloc{};
    // Released only now that the name exists to take it over; until then the owner frees the value
    // if something throws.
    GENERAL_NAME_set0_value(name.get(), type, value.release());
    return name;
}

GeneralNamePtr generalNameFrom(const Item& item) {
    const auto& [key, value] = item;
    if (key == "URI") return generalName(GEN_URI, stringFrom(value, B_ASN1_IA5STRING));
    if (key == "Email" || key == "E") return generalName(GEN_EMAIL, stringFrom(value, B_ASN1_IA5STRING));
    if (key == "DNS") return generalName(GEN_DNS, stringFrom(value, B_ASN1_IA5STRING));
    if (key == "DirName") return generalName(GEN_DIRNAME, qxxCrypt_NameFromText(value));
    if (key == "IP Address") return generalName(GEN_IPADD, addressFrom(value));
    if (key == "Registered ID") return generalName(GEN_RID, oidFromText(value.c_str()));
    // Read back by ofGeneralName as "othername", not under this key.
    if (key == "msUPN") return generalName(GEN_OTHERNAME, principalNameFrom(value));
    return nullptr;
}

}  // namespace

NamePtr qxxCrypt_NameFromText(std::string_view text) {
    // The set-up decides which string types the values get.
    QXXCrypt_Init();
    const auto items = splitItems(text, '\n');
    if (!items) return nullptr;
    NamePtr name{X509_NAME_new()};
    if (!name) throw std::bad_alloc{};
    for (const Item& item : *items) {
        // The name built so far is freed by its owner, so no partial name gets out.
        if (!addAttribute(name.get(), item)) return nullptr;
    }
    return name;
}

int nameFromText(const char* text, NamePtr& out) {
    if (!text) return kBadArgument;
    out = qxxCrypt_NameFromText(text);
    return out ? kOk : kMalformedData;
}

GeneralNamesPtr qxxCrypt_GeneralNamesFromText(std::string_view text) {
    const auto items = splitItems(text, '\t');
    // At least one name is required here, whereas qxxCrypt_NameFromText accepts an empty text and
    // gives an empty name.
    if (!items || items->empty()) return nullptr;
    // Room for all items is reserved up front, so the push below needs no memory and can't fail
    // after the name has been released.
    GeneralNamesPtr names{sk_GENERAL_NAME_new_reserve(nullptr, lengthOf(*items))};
    if (!names) throw std::bad_alloc{};
    for (const Item& item : *items) {
        GeneralNamePtr name = generalNameFrom(item);
        if (!name) return nullptr;
        sk_GENERAL_NAME_push(names.get(), name.release());
    }
    return names;
}

}  // namespace vela
