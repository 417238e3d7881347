// The bodies that the method tables share. Each type's own table lives beside the type.
#pragma once

#include <utility>

#include "support/guard.h"
#include "toolkit/core/der.h"
#include "toolkit/core/handle.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/pem.h"

namespace vela {

/// The flags of encoding and decoding. Without them the data is DER.
inline constexpr int kEncodeText = 0x1000;
inline constexpr int kDecodeText = 0x2000;

/// Logs why OpenSSL refused some DER, and returns kMalformedData.
int undecodable(CallSite site = {});

/// Decodes DER, or with `text`, PEM with one of the `labels` or bare base64. Fails with the PEM decoder's
/// code or kMalformedData.
template <class Owner, class Decoder>
int qxxCrypt_ASN1_Decode(Owner& out, const void* data, int length, Decoder decoder, bool text,
                         const char* labels) {
    OwnedBlob stripped;
    if (text) QX_TRY(QXXCrypt_PEMDecode(static_cast<const char*>(data), length, &stripped, labels));
    out = decodeDer<Owner>(text ? stripped.bytes() : bytesOf(data, length), decoder);
    wipe(stripped.data, stripped.length);
    return out ? kOk : undecodable();
}

/// Encodes as DER, or with `text`, as base64 lines, armoured unless `label` is NULL.
template <class T, class Encoder>
int qxxCrypt_ASN1_Encode(T* object, Encoder encoder, bool text, const char* label, QXXCryptBlob* out) {
    if (!out) return kBadArgument;
    SecretBytes der;
    QX_TRY(encodeDer(object, encoder, der));
    return text ? encodePem(der, textOf(label), *out) : writeBlob(*out, der);
}

/// An operation that only fails, with kCallFailed.
int qxxCrypt_ASN1_Fail();

/// The armour label if `extra` points to an int that is not 0, else NULL.
const char* labelIfAsked(const void* extra, const char* label);

/// A decode operation. `malformed` is the type's own code for data that is not of the type.
template <class Owner, class Decoder>
int decodeHandle(QXXCryptHandle** out, const void* data, int length, int flags, Decoder decoder,
                 const char* labels, int malformed) {
    return guarded([&] {
        Owner object;
        const int result = qxxCrypt_ASN1_Decode(object, data, length, decoder, flags & kDecodeText, labels);
        if (result != kOk) return result == kMalformedData ? malformed : result;
        return wrap(std::move(object), out);
    });
}

/// An encode operation.
template <class T>
int encodeHandle(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                 int (*encoder)(const T*, std::uint8_t**), const char* label) {
    return guarded([&] {
        return qxxCrypt_ASN1_Encode(static_cast<const T*>(handle->object), encoder, flags & kEncodeText,
                                    label, out);
    });
}

/// A free operation: the object, then the handle.
template <class Owner>
void freeHandleOf(QXXCryptHandle* handle) {
    Owner{static_cast<typename Owner::pointer>(handle->object)}.reset();
    qxxCrypt_free(handle);
}

}  // namespace vela
