#include "toolkit/x509/name_text.h"

#include "support/guard.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/oid.h"

namespace vela {
namespace {

void freeLibraryBlock(std::uint8_t* block) {
    OPENSSL_free(block);
}

}  // namespace

int qxxCrypt_NameToText(const X509_NAME* name, int /*reserved*/, char** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        const int count = X509_NAME_entry_count(name);
        if (count == 0) return kCallFailed;
        std::string text;
        for (int i = 0; i < count; ++i) {
            const X509_NAME_ENTRY* attribute = X509_NAME_get_entry(name, i);
            if (i > 0) text += "\r\n";
            text += oidShortName(X509_NAME_ENTRY_get_object(attribute)) + '=' + attributeValue(attribute);
        }
        return writeTextSpellingNul(out, text);
    });
}

std::vector<const X509_NAME_ENTRY*> attributesOf(const X509_NAME* name, const ASN1_OBJECT* type) {
    std::vector<const X509_NAME_ENTRY*> attributes;
    for (int at = -1; (at = X509_NAME_get_index_by_OBJ(name, type, at)) >= 0;)
        attributes.push_back(X509_NAME_get_entry(name, at));
    return attributes;
}

std::string attributeValue(const X509_NAME_ENTRY* attribute) {
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(attribute);
    if (ASN1_STRING_type(value) != V_ASN1_BMPSTRING) return std::string{textOf(stringBytes(value))};
    Owned<std::uint8_t, freeLibraryBlock> utf8;
    const int length = ASN1_STRING_to_UTF8(outPtr(utf8), value);
    return std::string{textOf(utf8.get(), length)};
}

int writeTextSpellingNul(char** out, std::string_view text) {
    std::string whole;
    for (const char character : text) {
        if (character == '\0') {
            whole += "\\00";
        } else {
            whole += character;
        }
    }
    return writeText(out, whole);
}

}  // namespace vela
