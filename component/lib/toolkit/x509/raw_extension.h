// Extensions of any type, by dotted identifier, with a value that the caller has encoded. Each function
// appends one to the list, which it makes if that is NULL. A text that is NULL gives kBadArgument; an
// identifier or a value that cannot be used gives kCallFailed and a message box.
#pragma once

#include <openssl/x509.h>

namespace vela {

/// The value is the text's own bytes.
int qxxCryptSetExtensionByOID(X509_EXTENSIONS*& list, const char* oid, const char* value, int critical);

/// The value is given as pairs of hex digits, with or without colons.
int qxxCryptXSetExtensionByOID(X509_EXTENSIONS*& list, const char* oid, const char* hexValue, int critical);

}  // namespace vela
