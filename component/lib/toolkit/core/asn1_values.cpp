/*
 * Converts between OpenSSL's ASN.1 values and plain bytes. Content bytes come from encoding the
 * whole value as DER and cutting the header off, so both contentBytes overloads share
 * encodeContent.
 */
#include "toolkit/core/asn1_values.h"

#include <new>

#include "toolkit/core/der.h"

namespace vela {
namespace {

template <class T, class Encoder>
Bytes encodeContent(const T* value, Encoder encoder) {
    Bytes der;
    if (encodeDer(value, encoder, der) != kOk) throw std::bad_alloc{};
    const std::uint8_t* content = der.data();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // Moves content past the identifier and length octets, whose number varies with the length.
    // INTEGER 5 encodes as 02 01 05, so two bytes are erased and 05 remains.
    ASN1_get_object(&content, &length, &tag, &tagClass, lengthOf(der));
    der.erase(der.begin(), der.begin() + (content - der.data()));
    return der;
}

}  // namespace

StringPtr newString(int type, ByteView bytes) {
    StringPtr string{ASN1_STRING_type_new(type)};
    if (!string || !ASN1_STRING_set(string.get(), bytes.data(), lengthOf(bytes))) throw std::bad_alloc{};
    return string;
}

ByteView stringBytes(const ASN1_STRING* string) {
    return string ? bytesOf(ASN1_STRING_get0_data(string), ASN1_STRING_length(string)) : ByteView{};
}

Bytes contentBytes(const ASN1_INTEGER* integer) {
    return encodeContent(integer, i2d_ASN1_INTEGER);
}

Bytes contentBytes(const ASN1_TYPE* value) {
    return encodeContent(value, i2d_ASN1_TYPE);
}

}  // namespace vela
