/*
 * Opens the keypad dialog and drives it with key presses and window messages, then compares the
 * PIN that comes out. Each test hands an action to entered(), which runs it while the dialog is
 * open and then presses OK, so an action must leave a PIN that OK accepts. Positions and colours
 * are checked inside the action, while the windows still exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "control/dialogs/password_dialog.h"
#include "control/dialogs/resource.h"
#include "rig/dialog_driver.h"

namespace vela {
namespace {

using rig::press;

/// What the keypad gives after the action and OK.
std::string entered(int flags, const rig::DialogDriver::Action& action) {
    const rig::DialogDriver user{[&](HWND dialog) {
        action(dialog);
        press(dialog, IDOK);
    }};
    Pin pin;
    EXPECT_EQ(QXXPasswordDlg(flags, kModeKeypadDialog, pin), 0);
    return std::string{pin.text()};
}

// The identifiers of the digit keys must run without a gap up to the first letter's.
void pressDigits(HWND dialog) {
    for (int id = IDC_FIRST_DIGIT; id < IDC_FIRST_LETTER; ++id) press(dialog, id);
}

void serveMessages(DWORD milliseconds) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(10)) {
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    }
}

RECT areaOf(HWND window) {
    RECT area{};
    GetWindowRect(window, &area);
    return area;
}

/// Whether the key shows red as it is painted now.
bool showsRed(HWND key) {
    UpdateWindow(key);
    RECT area{};
    GetClientRect(key, &area);
    const HDC dc = GetDC(key);
    bool red = false;
    for (int y = 0; y < area.bottom; ++y) {
        for (int x = 0; x < area.right; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            // White has full red too, so green must be low: 255, 255, 255 fails and 255, 0, 0
            // passes.
            red |= GetRValue(pixel) > 220 && GetGValue(pixel) < 120;
        }
    }
    ReleaseDC(key, dc);
    return red;
}

TEST(Keypad, ShufflesTheDigitsAtEachOpeningAndRenewal) {
    std::set<std::string> orders;
    for (int run = 0; run < 2; ++run) {
        const std::string typed = entered(0, [](HWND dialog) {
            pressDigits(dialog);
            press(dialog, IDC_RENEW);
            pressDigits(dialog);
        });
        ASSERT_EQ(typed.size(), 20U);
        // The first ten digits are the opening's order and the last ten the renewal's, so two runs
        // give four orders. Those make six pairs, and 6 in 10! = 3,628,800 is about one in
        // 600,000.
        orders.insert({typed.substr(0, 10), typed.substr(10)});
    }
    // Chance makes two of them equal once in 600,000 runs.
    EXPECT_EQ(orders.size(), 4U);
    for (std::string order : orders) {
        std::ranges::sort(order);
        EXPECT_EQ(order, "0123456789");
    }
}

TEST(Keypad, KeysEditAtTheCaretWhenTheKeyboardCannot) {
    const auto edit = [](HWND dialog) {
        const HWND field = GetDlgItem(dialog, IDC_PASSWORD);
        press(dialog, IDC_BACKSPACE);
        for (int i = 0; i < 6; ++i) press(dialog, IDC_FIRST_LETTER + i);
        SendMessageW(field, WM_CHAR, '!', 0);
        // With the keyboard, abcdef! becomes azdef! as z replaces bc, then azef! as backspace
        // deletes before the caret, then aze! as it deletes the selected f. With the mouse only,
        // the ! is refused and the same steps end at aze.
        SendMessageW(field, EM_SETSEL, 1, 3);
        SendDlgItemMessageW(dialog, IDC_LAST_LETTER, BM_CLICK, 0, 0);
        EXPECT_EQ(GetFocus(), field);
        SendMessageW(field, EM_SETSEL, 3, 3);
        press(dialog, IDC_BACKSPACE);
        SendMessageW(field, EM_SETSEL, 3, 4);
        press(dialog, IDC_BACKSPACE);
    };
    EXPECT_EQ(entered(0, edit), "aze!");
    EXPECT_EQ(entered(kFlagKeypadMouseOnly, edit), "aze");
}

TEST(Keypad, LettersFollowCapsLock) {
    const auto typeInBothCases = [](HWND dialog) {
        for (int i = 0; i < 2; ++i) {
            // Aa needs Caps Lock to be off at the start, and the second press puts it back.
            press(dialog, IDC_CAPS_LOCK);
            serveMessages(500);
            press(dialog, IDC_FIRST_LETTER);
        }
    };
    EXPECT_EQ(entered(kFlagKeypadMouseOnly, typeInBothCases), "Aa");
}

TEST(Keypad, LettersOnlyIsTheUpperHalf) {
    entered(kFlagKeypadLettersOnly, [](HWND dialog) {
        const LONG bottom = areaOf(dialog).bottom;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FIRST_DIGIT)));
        EXPECT_GT(areaOf(GetDlgItem(dialog, IDC_FIRST_DIGIT)).top, bottom);
        EXPECT_LT(areaOf(GetDlgItem(dialog, IDC_LAST_LETTER)).bottom, bottom);
        // OK refuses an empty PIN, and entered() expects success.
        press(dialog, IDC_LAST_LETTER);
    });
}

TEST(Keypad, TheKeyUnderTheMouseIsRed) {
    entered(0, [](HWND dialog) {
        const HWND key = GetDlgItem(dialog, IDC_FIRST_LETTER);
        EXPECT_FALSE(showsRed(key));
        SendMessageW(key, WM_MOUSEMOVE, 0, 0);
        // When another key reports that the mouse has left it, this one must stay red.
        SendDlgItemMessageW(dialog, IDC_LAST_LETTER, WM_MOUSELEAVE, 0, 0);
        EXPECT_TRUE(showsRed(key));
        SendMessageW(key, WM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(showsRed(key));
        press(dialog, IDC_FIRST_LETTER);
    });
}

}  // namespace
}  // namespace vela
