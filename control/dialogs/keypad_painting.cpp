/*
 * Draws the keypad's background and its keys by stretching bitmaps from the resource module and
 * writing a line of text over them. The drawing happens on the device context that belongs to the
 * paint or draw message. Bitmaps and the key font are made and freed within one call, so nothing
 * is kept between paints and the functions share no state.
 */
#include "control/dialogs/keypad_painting.h"

#include <array>
#include <type_traits>

#include "control/dialogs/dialog_settings.h"
#include "control/dialogs/resource.h"
#include "support/bytes.h"
#include "support/owned.h"

namespace vela {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kNoticeColour = RGB(250, 250, 250);
// In client pixels, 160 wide and 20 high. It does not move when the dialog has half its height.
constexpr RECT kNoticeBand{12, 20, 172, 40};
constexpr int kKeyFontHeight = 15;
constexpr wchar_t kKeyFontFace[] = L"新細明體";

struct KeyPicture {
    unsigned key;
    int bitmap;
};

constexpr KeyPicture kCommandKeys[] = {
    {IDOK, IDB_OK},
    {IDCANCEL, IDB_CANCEL},
    {IDC_RENEW, IDB_RENEW},
    {IDC_CAPS_LOCK, IDB_CAPS_LOCK},
    {IDC_BACKSPACE, IDB_BACKSPACE},
};

/// Owns a bitmap or a font, and has it selected for the scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
    // The earlier object goes back first, and object_ is deleted after this body has run. A GDI
    // object must not be deleted while a device context has it selected.
    ~Selected() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    Owned<void, DeleteObject> object_;
    HGDIOBJ previous_;
};

void stretchBitmap(HDC target, const RECT& area, int id) {
    const Owned<std::remove_pointer_t<HDC>, DeleteDC> source{CreateCompatibleDC(target)};
    const HBITMAP bitmap = LoadBitmapW(dialogInstance(), MAKEINTRESOURCEW(id));
    // Declared after source and so destroyed before it: the bitmap leaves the memory context while
    // that still exists.
    const Selected selected{source.get(), bitmap};
    BITMAP size{};
    GetObjectW(bitmap, sizeof size, &size);
    // Drops surplus rows and columns when shrinking. The default mode would combine them with AND
    // and darken a colour picture.
    SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, source.get(), 0,
               0, size.bmWidth, size.bmHeight, SRCCOPY);
}

void drawLine(HDC dc, const wchar_t* text, RECT area, COLORREF colour, UINT alignment) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    // DT_VCENTER works only together with DT_SINGLELINE. The -1 says that the text ends with a
    // NUL.
    DrawTextW(dc, text, -1, &area, alignment | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace

void paintKeypad(HWND dialog, bool halfHeight, const wchar_t* notice) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(dialog, &paint);
    RECT client{};
    GetClientRect(dialog, &client);
    stretchBitmap(dc, client, halfHeight ? IDB_HALF_BACKGROUND : IDB_BACKGROUND);
    if (notice) {
        // The font belongs to the dialog, so Selected, which would delete it, is not used.
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
        drawLine(dc, notice, kNoticeBand, kNoticeColour, DT_LEFT);
    }
    EndPaint(dialog, &paint);
}

void drawCommandKey(const DRAWITEMSTRUCT& key) {
    for (const KeyPicture& row : kCommandKeys) {
        // A key without a row gets no picture, just its text.
        if (row.key == key.CtlID) stretchBitmap(key.hDC, key.rcItem, row.bitmap);
    }
    std::array<wchar_t, 8> text{};
    // Keeps at most 7 characters of the button's text, and the terminator.
    GetWindowTextW(key.hwndItem, text.data(), lengthOf(text));
    drawLine(key.hDC, text.data(), key.rcItem, kWhite, DT_CENTER);
}

void drawCharacterKey(const DRAWITEMSTRUCT& key, wchar_t character, bool hovered) {
    const bool isDigit = key.CtlID < IDC_FIRST_LETTER;
    stretchBitmap(key.hDC, key.rcItem, isDigit ? IDB_DIGIT : IDB_LETTER);
    const Selected font{key.hDC, CreateFontW(kKeyFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                             CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                             DEFAULT_QUALITY, DEFAULT_PITCH, kKeyFontFace)};
    // The colour follows the picture beneath, white on a digit key and black on a letter key,
    // unless the mouse is over the key.
    const COLORREF ownColour = isDigit ? kWhite : kBlack;
    const wchar_t text[] = {character, 0};
    drawLine(key.hDC, text, key.rcItem, hovered ? kRed : ownColour, DT_CENTER);
}

}  // namespace vela
