// Between a script's UTF-16 texts and the bytes that the layers below work on.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <optional>
#include <string>
#include <string_view>

#include "control/dialogs/pin.h"
#include "support/code_page.h"
#include "support/owned.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kNotConvertible = 5002;

using BstrPtr = Owned<OLECHAR, SysFreeString>;

/// The whole text, with any NUL inside; empty for NULL.
std::u16string_view wideOf(BSTR text);

/// The text up to its NUL, with what the code page lacks replaced; nothing for NULL or an unknown code page.
std::optional<std::string> wideToMultiByte(unsigned codePage, const wchar_t* text);

/// The same for an argument that must be there: kBadArgument when it gives nothing or an empty text.
int requiredText(unsigned codePage, BSTR argument, std::string& out);

/// As requiredText for data, of which nothing may be lost: the whole text, or kNotConvertible.
int exactText(unsigned codePage, BSTR argument, std::string& out);

/// The PIN, which may be empty, or kNotConvertible.
int convertPin(unsigned codePage, BSTR argument, Pin& out);

/// Big5 for a name that begins with "MS950", in any case; else UTF-8.
unsigned codePageFromName(std::string_view name);

/// A new BSTR, with invalid bytes replaced; NULL when the text cannot be converted.
BSTR multiByteToBSTR(unsigned codePage, std::string_view text);

/// Makes a new BSTR the method's result. For NULL it gives kNotConvertible and leaves the result alone.
int deliver(BSTR text, BSTR* result);

/// Delivers the bytes as base64 lines. kBadArgument when there are none.
int deliverBase64(unsigned codePage, ByteView bytes, BSTR* result);

}  // namespace vela
