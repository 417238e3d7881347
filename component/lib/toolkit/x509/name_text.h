// X.509 names as text.
#pragma once

#include <openssl/x509.h>

#include <string>
#include <string_view>
#include <vector>

namespace vela {

/// The attributes in their order as "CN=value", with CR LF between them, in a new block for qxxCrypt_free.
/// kCallFailed for a name without attributes.
int qxxCrypt_NameToText(const X509_NAME* name, int reserved, char** out);

/// Lends the name's attributes of one type, in their order.
std::vector<const X509_NAME_ENTRY*> attributesOf(const X509_NAME* name, const ASN1_OBJECT* type);

/// The attribute's bytes; those of a BMPString as UTF-8, or none when they do not convert.
std::string attributeValue(const X509_NAME_ENTRY* attribute);

/// Hands out a text that comes from a certificate, as writeText does. A NUL in it is spelled "\00", as it
/// would hide the rest from the caller.
int writeTextSpellingNul(char** out, std::string_view text);

}  // namespace vela
