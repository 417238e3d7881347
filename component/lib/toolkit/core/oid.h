// Names of object identifiers. The toolkit has eleven of its own, which take precedence over OpenSSL's:
// emailAddress is "Email", for one. OpenSSL does not let a known identifier be renamed, so look names up
// here.
#pragma once

#include <openssl/asn1.h>

#include <string>

#include "support/owned.h"

namespace vela {

using OidPtr = Owned<ASN1_OBJECT, ASN1_OBJECT_free>;

/// The identifier with this short name, long name or dotted form; NULL when there is none.
OidPtr oidFromText(const char* text);

/// The same for the dotted form alone.
OidPtr oidFromDotted(const char* text);

std::string oidDotted(const ASN1_OBJECT* oid);

/// The short name, or the dotted form of an identifier that has none.
std::string oidShortName(const ASN1_OBJECT* oid);

/// The long name, or the dotted form of an identifier that has none.
std::string oidLongName(const ASN1_OBJECT* oid);

}  // namespace vela
