/*
 * Makes one short text from one extension of a certificate, chosen by kind. Most kinds go through
 * kListKinds, which pairs an extension with a formatter; writeListText reads the extension into an
 * Attr tree and the formatter picks values out of it by position. The formatters therefore depend
 * on the item order that the readers in extension_list.cpp produce. A formatter that does not find
 * its shape returns nothing, which becomes kMalformedData. Key usage and the merchant identifier
 * have their own functions.
 */
#include "toolkit/x509/extension_text.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "support/format.h"
#include "support/hex.h"
#include "toolkit/x509/cert_extensions.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/name_text.h"

namespace vela {
namespace {

constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kLongestPathLength = 4;

/// Nothing when the extension has another shape than the kind reads.
using Text = std::optional<std::string>;

/// The value that these positions lead to, from list to sub-list.
Text valueAt(const Attr& extension, std::initializer_list<std::size_t> positions) {
    // Each position selects an item of the current list: {0, 1} is the second item of the first. A
    // position past the end gives nothing, and so does a path that ends on a list.
    const Attr* attr = &extension;
    for (const std::size_t position : positions) {
        if (position >= attr->items.size()) return std::nullopt;
        attr = &attr->items[position];
    }
    return attr->isList ? Text{} : attr->value;
}

Text accessLocation(const Attr& descriptions) {
    return valueAt(descriptions, {0, 0});
}

Text crlLocation(const Attr& points) {
    // The list is empty when no point has any parts. The name is checked because a point without a
    // full name may start with "reasons" or "CRLIssuer" instead.
    return !points.items.empty() && points.items.front().name == "fullname" ? valueAt(points, {0, 0})
                                                                            : std::nullopt;
}

Text policy(const Attr& policies) {
    // Fits one layout: the first policy has its user notice as first qualifier and the CPS pointer
    // as second. The path {0, 0, 0} takes the first item of the notice, so a notice that starts
    // with a reference, which is a list, gives nothing.
    const Text pointer = valueAt(policies, {0, 1});
    const Text notice = valueAt(policies, {0, 0, 0});
    if (!pointer || !notice) return std::nullopt;
    return policies.items.front().name + '\n' + *pointer + '\n' + *notice + '\n';
}

Text keyId(const Attr& id) {
    // first() needs that many bytes, so a shorter identifier is refused rather than padded. One of
    // 20 bytes gives 16 hex digits.
    if (id.value.size() < kKeyIdSize) return std::nullopt;
    return hexEncode(bytesOf(id.value).first(kKeyIdSize));
}

Text authorityKeyId(const Attr& id) {
    // front() needs an item; readValue refuses an authorityKeyIdentifier that has none.
    return id.items.front().name == "keyid" ? keyId(id.items.front()) : std::nullopt;
}

Text constraints(const Attr& limits) {
    // "CA" is always the first item. Its four bytes are searched for one that is not zero, since
    // true may be held as 0xFF.
    const bool isCa = limits.items.front().value.find_first_not_of('\0') != std::string::npos;
    std::string text = isCa ? "1\n" : "0\n";
    const Text pathLength = valueAt(limits, {1});
    // A CA without a path length gives "1\n0\n", the same text as one with length 0. A length of
    // 10 gives "1\nA\n", and one of more than four bytes leaves the second line empty.
    if (!pathLength) {
        text += '0';
    } else if (pathLength->size() <= kLongestPathLength) {
        for (const std::uint8_t byte : bytesOf(*pathLength)) text += formatText("%X", byte);
    }
    return text + '\n';
}

Text altNames(const Attr& names) {
    // Without this the pop_back below would run on an empty string.
    if (names.items.empty()) return std::nullopt;
    std::string text;
    for (const Attr& name : names.items) text += name.name + '=' + name.value + ',';
    text.pop_back();
    return text;
}

Text laterAltNames(const Attr& names) {
    // The subspan needs at least one name, and the pop_back a second one.
    if (names.items.size() < 2) return std::nullopt;
    std::string text;
    for (const Attr& name : std::span{names.items}.subspan(1)) text += name.value + ',';
    text.pop_back();
    return text;
}

struct ListKind {
    int kind;
    const char* extension;
    Text (*format)(const Attr&);
};

// Two kinds may share an extension and differ only in the formatter, as the last two do.
constexpr ListKind kListKinds[] = {
    {kKindCrlLocation, SN_crl_distribution_points, crlLocation},
    {kKindPolicy, SN_certificate_policies, policy},
    {kKindAccessLocation, SN_info_access, accessLocation},
    {kKindAuthorityKeyId, SN_authority_key_identifier, authorityKeyId},
    {kKindSubjectKeyId, SN_subject_key_identifier, keyId},
    {kKindConstraints, SN_basic_constraints, constraints},
    {kKindAltNames, SN_subject_alt_name, altNames},
    {kKindLaterAltNames, SN_subject_alt_name, laterAltNames},
};

int writeListText(const X509* cert, int kind, char** out) {
    const auto* entry = std::ranges::find(kListKinds, kind, &ListKind::kind);
    if (entry == std::end(kListKinds)) return kBadArgument;
    Attr extension;
    QX_TRY(readCertExtension(cert, entry->extension, extension, nullptr));
    const Text text = entry->format(extension);
    // An empty text is still a result; only a missing one is an error.
    return text ? writeWholeText(out, *text) : kMalformedData;
}

int writeKeyUsage(const X509* cert, char** out) {
    int bits = 0;
    QX_TRY(qxxCrypt_GetKeyUsageBits(cert, &bits));
    return writeWholeText(out, std::to_string(bits));
}

int writeMerchantId(const QXXCryptHandle* hCert, char** out) {
    OwnedBlob id;
    // Looked up by name through the handle, which is why the caller passes hCert on rather than
    // the X509.
    QX_TRY(QXXCrypt_CertGetUnknownExtension(hCert, "appleMerchantID", 0, &id));
    return writeWholeText(out, id.text());
}

}  // namespace

int qxxCrypt_CertGetExtensionText(const QXXCryptHandle* hCert, int kind, char** out) {
    return readCert(hCert, out, [&](const X509* cert) {
        switch (kind) {
            case kKindKeyUsage: return writeKeyUsage(cert, out);
            case kKindMerchantId: return writeMerchantId(hCert, out);
            default: return writeListText(cert, kind, out);
        }
    });
}

}  // namespace vela
