// Names from text. An item is "KEY=value", shorter than 1024 characters; blanks around either half are
// dropped. Each parser gives NULL for a text with any item that it cannot use, and throws std::bad_alloc.
#pragma once

#include <openssl/x509v3.h>

#include <string_view>

#include "support/owned.h"

namespace vela {

using NamePtr = Owned<X509_NAME, X509_NAME_free>;
using GeneralNamesPtr = Owned<GENERAL_NAMES, GENERAL_NAMES_free>;

/// One attribute a line, with its value in UTF-8. A key is a name or a dotted identifier, or "E" for "Email",
/// "S" for "ST", "DN" or "dn" for "dnQualifier". An empty text is an empty name.
NamePtr qxxCrypt_NameFromText(std::string_view text);

/// The same as a step of a setter: kBadArgument for NULL, else kMalformedData.
int nameFromText(const char* text, NamePtr& out);

/// One or more items with tabs between them. The keys are "URI", "Email" or "E", "DNS", "DirName" (the lines
/// of a name), "IP Address" (up to 16 bytes in dotted decimal), "Registered ID" and "msUPN" (in Latin-1).
GeneralNamesPtr qxxCrypt_GeneralNamesFromText(std::string_view text);

}  // namespace vela
