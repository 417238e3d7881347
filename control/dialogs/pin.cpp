/*
 * Stores a PIN's bytes with room for a terminator, and makes them from UTF-16 text only when the
 * conversion is exact.
 */
#include "control/dialogs/pin.h"

#include "support/code_page.h"

namespace vela {

// Six characters take seven bytes.
Pin::Pin(std::string_view text) : text_(text.size() + 1) {
    text.copy(text_.data(), text.size());
}

std::optional<Pin> Pin::fromWide(unsigned codePage, std::u16string_view text) {
    if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    const auto bytes = secretFromWideExactly(codePage, text);
    if (!bytes) return std::nullopt;
    return Pin{{bytes->data(), bytes->size()}};
}

const char* Pin::c_str() const {
    // A PIN made without a text has no terminator to point at.
    return text_.empty() ? "" : text_.data();
}

}  // namespace vela
