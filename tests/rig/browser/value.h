// A script's values. Narrow text is UTF-8.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vela::rig {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

/// A VARIANT that clears itself.
class Value : public VARIANT {
public:
    Value() : VARIANT{} {}
    Value(int number);
    Value(std::wstring_view text);
    Value(const wchar_t* text) : Value(std::wstring_view{text}) {}
    Value(const std::string& text) : Value(std::wstring_view{widen(text)}) {}
    Value(const char* text) : Value(std::string{text}) {}
    /// A NULL BSTR.
    Value(std::nullptr_t);

    Value(const Value& other);
    Value& operator=(const Value&) = delete;
    ~Value() { VariantClear(this); }

    /// Whether a method left its result unwritten, or NULL.
    bool isNothing() const { return vt == VT_EMPTY || (vt == VT_BSTR && !bstrVal); }

    // Each of these throws for a value of another type.

    int number() const;
    std::string text() const;
    /// The texts of an array of VARIANTs that counts from 0.
    std::vector<std::string> texts() const;
};

}  // namespace vela::rig
