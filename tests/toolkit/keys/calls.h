// Calls of the key and cipher functions, with strings in and out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "toolkit/core/memory.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/raw_signature.h"

namespace vela::test {

/// The result code of a call, and the bytes that it gave.
struct Outcome {
    int result;
    std::string bytes = {};

    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
    return stream << outcome.result << ' ' << toHex(outcome.bytes);
}

inline Outcome success(std::string_view bytes) {
    return {kOk, std::string{bytes}};
}

/// Calls `function(arguments..., blob)`.
template <class Function, class... Arguments>
Outcome withBlob(Function function, Arguments... arguments) {
    OwnedBlob out;
    const int result = function(arguments..., &out);
    return {result, std::string{out.text()}};
}

/// Calls `function(arguments..., block, length)`.
template <class Function, class... Arguments>
Outcome withBlock(Function function, Arguments... arguments) {
    Block<std::uint8_t> block;
    int length = 0;
    const int result = function(arguments..., outPtr(block), &length);
    return {result, std::string{textOf(block.get(), length)}};
}

/// Calls one of the raw key operations, or QXXCrypt_PureSign.
template <class Operation>
Outcome operate(Operation operation, const HandlePtr& key, std::string_view input, int flags) {
    return withBlob(operation, key.get(), input.data(), lengthOf(input), flags);
}

inline int verify(const HandlePtr& key, std::string_view signature, std::string_view data, int flags) {
    return QXXCrypt_PureVerify(key.get(), signature.data(), lengthOf(signature), data.data(), lengthOf(data),
                               flags);
}

}  // namespace vela::test
