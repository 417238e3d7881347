// UTF-16 text is char16_t in the portable code and wchar_t to Windows. These casts are the border.
#pragma once

namespace vela {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "only code for Windows may include this header");

inline const wchar_t* asWide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

inline wchar_t* asWide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

inline const char16_t* asUtf16(const wchar_t* text) {
    return reinterpret_cast<const char16_t*>(text);
}

}  // namespace vela
