// The first and the last step of the functions that work on objects as text: PEM or bare base64, up to its
// NUL.
#pragma once

#include "support/guard.h"
#include "toolkit/text/object_codec.h"

namespace vela {

/// Fails as QXXCrypt_DecodeObject does; kBadArgument for NULL or an empty text. Only a key has a password.
inline int decodeText(QXXCryptHandleType type, const char* text, HandlePtr& out,
                      const char* password = nullptr) {
    return QXXCrypt_DecodeObject(outPtr(out), type, text, lengthOf(textOf(text)), kDecodeText, password);
}

/// The same, but NULL or an empty text leaves `out` empty.
inline int decodeTextIfGiven(QXXCryptHandleType type, const char* text, HandlePtr& out,
                             const char* password = nullptr) {
    return textOf(text).empty() ? kOk : decodeText(type, text, out, password);
}

/// As base64 lines without armour.
inline int encodeText(const HandlePtr& handle, QXXCryptBlob& out) {
    return QXXCrypt_EncodeObject(handle.get(), handle->type, &out, kEncodeText, nullptr);
}

/// The same in a new block for qxxCrypt_free.
inline int writeObjectText(const HandlePtr& handle, char** out) {
    OwnedBlob text;
    QX_TRY(encodeText(handle, text));
    *out = text.releaseText();
    return kOk;
}

/// A whole public function: decodes the text, and returns `reader(handle, arguments...)`.
template <class Reader, class... Arguments>
int readFromText(QXXCryptHandleType type, const char* text, Reader reader, Arguments... arguments) {
    return guarded([&] {
        HandlePtr handle;
        QX_TRY(decodeText(type, text, handle));
        return reader(handle.get(), arguments...);
    });
}

}  // namespace vela
