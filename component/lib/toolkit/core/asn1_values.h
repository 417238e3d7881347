// OpenSSL's strings, integers and stacks in the forms that C++ reads.
#pragma once

#include <openssl/asn1.h>

#include <vector>

#include "support/bytes.h"
#include "support/owned.h"

namespace vela {

using StringPtr = Owned<ASN1_STRING, ASN1_STRING_free>;

/// A string of the type, such as V_ASN1_OCTET_STRING, with a copy of the bytes. Throws std::bad_alloc.
StringPtr newString(int type, ByteView bytes);

/// Lends the string's bytes; none for NULL.
ByteView stringBytes(const ASN1_STRING* string);

/// The value's DER without its tag and length. Throws std::bad_alloc.
Bytes contentBytes(const ASN1_INTEGER* integer);
Bytes contentBytes(const ASN1_TYPE* value);

/// Lends the elements of a STACK_OF(T), which may be NULL: `for (X509* cert : itemsOf<X509>(list))`.
template <class T, class Stack>
std::vector<T*> itemsOf(const Stack* stack) {
    const auto* untyped = reinterpret_cast<const OPENSSL_STACK*>(stack);
    std::vector<T*> items(stack ? OPENSSL_sk_num(untyped) : 0);
    int index = 0;
    for (T*& item : items) item = static_cast<T*>(OPENSSL_sk_value(untyped, index++));
    return items;
}

}  // namespace vela
