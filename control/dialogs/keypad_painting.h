// How the keypad looks. Internal to the folder.
#pragma once

#include <windows.h>

namespace vela {

/// Answers WM_PAINT. `notice` may be NULL.
void paintKeypad(HWND dialog, bool halfHeight, const wchar_t* notice);

/// Draws OK, Cancel, or one of the three keys that type nothing.
void drawCommandKey(const DRAWITEMSTRUCT& key);

void drawCharacterKey(const DRAWITEMSTRUCT& key, wchar_t character, bool hovered);

}  // namespace vela
