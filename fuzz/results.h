// Calls of toolkit functions whose last argument is an output, which is read whole and freed.
#pragma once

#include "fuzz/harness.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/memory.h"
#include "toolkit/text/object_codec.h"

namespace vela::fuzz {

/// Each gives what the function handed out, which must be nothing after a failure.
template <class Function, class... Arguments>
std::string textFrom(Function function, Arguments... arguments) {
    Block<char> text;
    const int result = function(arguments..., outPtr(text));
    check((result == kOk) == (text != nullptr));
    return std::string{textOf(text.get())};
}

template <class Function, class... Arguments>
std::string blobFrom(Function function, Arguments... arguments) {
    OwnedBlob blob;
    const int result = function(arguments..., &blob);
    check(result == kOk || !blob.data);
    return std::string{blob.text()};
}

template <class Function, class... Arguments>
HandlePtr handleFrom(Function function, Arguments... arguments) {
    HandlePtr handle;
    const int result = function(arguments..., outPtr(handle));
    check((result == kOk) == (handle != nullptr));
    return handle;
}

/// NULL unless the input is an object of the type.
inline HandlePtr decoded(int type, std::string_view input, int flags = 0, const char* password = nullptr) {
    HandlePtr handle;
    const int result =
        QXXCrypt_DecodeObject(outPtr(handle), type, input.data(), lengthOf(input), flags, password);
    check((result == kOk) == (handle != nullptr));
    return handle;
}

template <class Owner>
HandlePtr handleOf(Owner object) {
    return handleFrom([&](QXXCryptHandle** out) { return wrap(std::move(object), out); });
}

template <class T, class Encoder>
std::string encoded(T* object, Encoder encoder) {
    Bytes der;
    check(encodeDer(object, encoder, der) == kOk);
    return std::string{textOf(der)};
}

/// As base64, or with a password as PEM; empty when it cannot be encoded.
inline std::string asText(const HandlePtr& handle, const char* password = nullptr) {
    OwnedBlob text;
    QXXCrypt_EncodeObject(handle.get(), handle->type, &text, kEncodeText, password);
    return std::string{text.text()};
}

}  // namespace vela::fuzz
