// The first step of every function that takes an object as text: PEM or bare base64, up to its NUL.
#pragma once

#include "support/guard.h"
#include "toolkit/text/object_codec.h"

namespace vela {

/// Fails as QXXCrypt_DecodeObject does; kBadArgument for NULL or an empty text. Only a key has a password.
inline int decodeText(QXXCryptHandleType type, const char* text, HandlePtr& out,
                      const char* password = nullptr) {
    return QXXCrypt_DecodeObject(outPtr(out), type, text, lengthOf(textOf(text)), kDecodeText, password);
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
