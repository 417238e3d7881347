#pragma once

#include <optional>
#include <string_view>

#include "support/bytes.h"

namespace vela {

/// A PIN, as the bytes that go to the card. It cannot be copied, and it wipes its memory.
class Pin {
public:
    /// No PIN, for which a login asks the user.
    Pin() = default;
    explicit Pin(std::string_view text);
    Pin(Pin&&) noexcept = default;
    Pin& operator=(Pin&&) noexcept = default;

    /// The text in the code page. Nothing when that cannot hold it exactly, or when it has a NUL inside: the
    /// card would be sent another PIN, at the cost of a try.
    static std::optional<Pin> fromWide(unsigned codePage, std::u16string_view text);

    bool empty() const { return text().empty(); }
    std::string_view text() const { return textOf(c_str()); }
    /// Never NULL.
    const char* c_str() const;

private:
    SecretText<char> text_;  ///< With a terminator, unless it is empty.
};

}  // namespace vela
