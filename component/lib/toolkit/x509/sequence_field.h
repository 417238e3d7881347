// The fields of OpenSSL's opaque structures. To sign with a key handle the toolkit must write some that have
// no accessor, so it finds them as OpenSSL's own coder does, by the public description of the type. A field's
// index is its place in the ASN.1 SEQUENCE, which the standards fix.
#pragma once

#include <openssl/asn1t.h>

namespace vela {

inline void* addressOfField(const void* sequence, const ASN1_ITEM* type, int index) {
    return static_cast<char*>(const_cast<void*>(sequence)) + type->templates[index].offset;
}

/// The pointer by which the structure owns an OPTIONAL field.
template <class T>
T*& optionalFieldOf(const void* sequence, const ASN1_ITEM* type, int index) {
    return *static_cast<T**>(addressOfField(sequence, type, index));
}

template <class T>
T* fieldOf(const void* sequence, const ASN1_ITEM* type, int index) {
    void* address = addressOfField(sequence, type, index);
    const bool isEmbedded = type->templates[index].flags & ASN1_TFLG_EMBED;
    return isEmbedded ? static_cast<T*>(address) : *static_cast<T**>(address);
}

}  // namespace vela
