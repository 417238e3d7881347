#include "qxcapi/asn1_method.h"

#include "qxcapi/coders.h"
#include "qxcapi/failure.h"
#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPIASN1Method";

}  // namespace

int decodeHandle(const ObjectForm& form, DerReader read, QXXCAPIHandle** out, const char* data, int length,
                 unsigned flags) {
    if (!out || !isRange(data, length)) return kBadArgument;
    const bool text = flags & kDecodeText;
    OwnedBlob stripped;
    if (text) QX_TRY(qxpem_decode(data, length, &stripped, form.labels));
    const ByteView der = text ? stripped.bytes() : bytesOf(data, length);
    const int result = guarded(kLogSource, [&] { return der.empty() ? kMalformedData : read(der, out); });
    wipe(stripped.data, stripped.length);
    return result == kMalformedData ? form.malformed : result;
}

int encodeHandle(const ObjectForm& form, DerWriter write, Shortfall shortfall, QXXCAPIHandle* handle,
                 QXXCryptBlob* out, unsigned flags, int extra) {
    return guarded(kLogSource, [&] {
        if (!handle || !handle->object || !out) return kBadArgument;
        SecretBytes der;
        QX_TRY(write(*handle, der));
        if (!(flags & kEncodeText)) return writeBlob(*out, der, shortfall);
        return QXXCAPI_Encode(der.data(), lengthOf(der), out, extra ? form.label : nullptr);
    });
}

}  // namespace vela
