/*
 * Runs the on-screen keypad, whose buttons type letters and shuffled digits into the password
 * field. showKeypadDialog keeps one Keypad on its stack for the whole modal run, and both the
 * dialog procedure and the keys' replaced procedures reach it through the dialog's user data.
 * Clicks arrive in press as WM_COMMAND, drawing goes through WM_PAINT and WM_DRAWITEM, and a timer
 * keeps the letters' case in step with Caps Lock. The keys' own procedures are saved in setUp and
 * put back on WM_DESTROY.
 */
#include "control/dialogs/keypad_dialog.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "control/dialogs/dialog_run.h"
#include "control/dialogs/keypad_painting.h"
#include "control/dialogs/password_dialog.h"
#include "control/dialogs/resource.h"
#include "support/platform.h"

namespace vela {
namespace {

constexpr int kDigitCount = IDC_FIRST_LETTER - IDC_FIRST_DIGIT;
// Digits and letters share one unbroken range of ids, 1029 to 1064, which makes 36 keys, the first
// 10 of them digits. An id less IDC_FIRST_DIGIT is the index into keyProcedures, so a gap in the
// ids would break the indexing.
constexpr int kKeyCount = IDC_LAST_LETTER - IDC_FIRST_DIGIT + 1;
constexpr int kNoKey = -1;
constexpr UINT_PTR kWatcherTimer = 1;
constexpr UINT kWatchMilliseconds = 200;

struct Keypad {
    DialogRun run;
    std::array<wchar_t, kDigitCount> digits{};
    std::array<WNDPROC, kKeyCount> keyProcedures{};  ///< Those that keypadKeyProc replaces.
    int hoveredKey = kNoKey;
    bool capsLock = false;

    bool lettersOnly() const { return run.flags & kFlagKeypadLettersOnly; }
    bool mouseOnly() const { return run.flags & kFlagKeypadMouseOnly; }

    // A digit key gives whatever the shuffle put in its place, a letter key its distance from the
    // first letter: 1041 is 'c', or 'C' with Caps Lock on.
    wchar_t characterOf(int key) const {
        if (key < IDC_FIRST_LETTER) return digits[key - IDC_FIRST_DIGIT];
        return static_cast<wchar_t>((capsLock ? L'A' : L'a') + key - IDC_FIRST_LETTER);
    }
};

bool isCharacterKey(int id) {
    return id >= IDC_FIRST_DIGIT && id <= IDC_LAST_LETTER;
}

/// Sorts them by random lots.
int shuffleDigits(Keypad& keypad) {
    std::array<std::uint64_t, kDigitCount> lots{};
    // Drawn before the digits are touched, so a failure leaves their earlier order.
    if (!platform::secureRandom({reinterpret_cast<std::uint8_t*>(lots.data()), sizeof lots}))
        return kCallFailed;
    std::iota(keypad.digits.begin(), keypad.digits.end(), L'0');
    // A lot belongs to the digit and not to its position, so it stays the same while the sort
    // moves digits about. If lots[7] is the smallest, '7' goes to the first key.
    std::ranges::sort(keypad.digits, {}, [&](wchar_t digit) { return lots[digit - L'0']; });
    return kOk;
}

void redraw(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool capsLockIsOn() {
    // The low bit is the toggle; the high bit would tell whether the key is held down.
    return GetKeyState(VK_CAPITAL) & 1;
}

// Sends a key stroke to the system and leaves Keypad::capsLock alone. The watcher notices the new
// state on a later tick and redraws the letters then.
void pressCapsLock() {
    keybd_event(VK_CAPITAL, 0, 0, 0);
    keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
}

/// A timer of the dialog, because Windows keeps the keys' state for the thread that takes the input. It ends
/// with its window.
void capsLockWatcher(HWND dialog, Keypad& keypad) {
    if (keypad.capsLock == capsLockIsOn()) return;
    keypad.capsLock = !keypad.capsLock;
    redraw(dialog);
}

LRESULT CALLBACK keypadKeyProc(HWND key, UINT message, WPARAM wParam, LPARAM lParam) {
    // Not NULL here: setUp installs this procedure during WM_INITDIALOG, after stateOf has stored
    // the pointer.
    Keypad& keypad = *stateOf<Keypad>(GetParent(key));
    const int id = GetDlgCtrlID(key);
    if (message == WM_MOUSEMOVE && keypad.hoveredKey != id) {
        keypad.hoveredKey = id;
        redraw(key);
        // Windows drops the request once it has sent WM_MOUSELEAVE, so it is made anew each time
        // the mouse enters a key. The test of hoveredKey keeps further moves over the same key
        // from repeating it.
        TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, key, 0};
        TrackMouseEvent(&request);
    } else if (message == WM_MOUSELEAVE) {
        // The next key may have heard of the mouse first.
        if (keypad.hoveredKey == id) keypad.hoveredKey = kNoKey;
        redraw(key);
    }
    // The key's own procedure still gets each message, without which the button would neither
    // click nor ask to be drawn.
    return CallWindowProcW(keypad.keyProcedures[id - IDC_FIRST_DIGIT], key, message, wParam, lParam);
}

/// Gives the procedure that the key had.
WNDPROC replaceProcedure(HWND dialog, int keyIndex, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(GetDlgItem(dialog, IDC_FIRST_DIGIT + keyIndex),
                                                       GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void hideDigits(HWND dialog) {
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The whole window's height is halved, frame included: 300 pixels become 150.
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, (frame.bottom - frame.top) / 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id = IDC_FIRST_DIGIT; id < IDC_FIRST_LETTER; ++id) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

void setUp(HWND dialog, Keypad& keypad) {
    for (int i = 0; i < kKeyCount; ++i) keypad.keyProcedures[i] = replaceProcedure(dialog, i, keypadKeyProc);
    keypad.capsLock = capsLockIsOn();
    // Must come before presentDialog, which centres the dialog by the size it has then.
    if (keypad.lettersOnly()) hideDigits(dialog);
    // Read-only shuts out the keyboard, while the EM_REPLACESEL that the keys send still changes
    // the text.
    SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_SETREADONLY, keypad.mouseOnly(), 0);
    SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_SETPASSWORDCHAR, L'*', 0);
    presentDialog(dialog, keypad.run);
    SetTimer(dialog, kWatcherTimer, kWatchMilliseconds, nullptr);
}

/// In place of the selection, or at the caret.
void type(HWND field, const wchar_t* text) {
    SendMessageW(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void eraseBackwards(HWND field) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // With nothing selected, the unit before the caret is selected first: a caret at 4 selects 3
    // to 4. At 0 nothing is selected and nothing is erased. An existing selection is erased as it
    // is.
    if (start == end && start > 0) SendMessageW(field, EM_SETSEL, start - 1, end);
    type(field, L"");
}

bool press(HWND dialog, Keypad& keypad, int id) {
    const HWND field = GetDlgItem(dialog, IDC_PASSWORD);
    if (isCharacterKey(id)) {
        // The second element stays 0 and ends the text. The temporary array lives until type
        // returns, which is long enough because SendMessage waits.
        type(field, std::array<wchar_t, 2>{keypad.characterOf(id)}.data());
    } else if (id == IDC_BACKSPACE) {
        eraseBackwards(field);
    } else if (id == IDC_CAPS_LOCK) {
        pressCapsLock();
    } else if (id == IDC_RENEW) {
        // EndDialog only marks the dialog for closing, so the window is still there for the redraw
        // and the focus below.
        if (shuffleDigits(keypad) != kOk) endDialog(dialog, keypad.run, kCallFailed);
        redraw(dialog);
    } else {
        // Other commands, such as the edit field's own notifications, end here too and are
        // reported as not handled.
        return answerDialog(dialog, keypad.run, id);
    }
    // The click took the focus to the button; typing on the keyboard goes on in the field.
    SetFocus(field);
    return true;
}

void drawKey(const Keypad& keypad, const DRAWITEMSTRUCT& key) {
    const int id = static_cast<int>(key.CtlID);
    if (isCharacterKey(id)) {
        drawCharacterKey(key, keypad.characterOf(id), id == keypad.hoveredKey);
    } else {
        drawCommandKey(key);
    }
}

INT_PTR CALLBACK keypadDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Keypad* keypad = stateOf<Keypad>(dialog, message, lParam);
    if (!keypad) return FALSE;
    switch (message) {
        case WM_INITDIALOG: setUp(dialog, *keypad); return FALSE;  // The focus is set.
        case WM_COMMAND: return press(dialog, *keypad, LOWORD(wParam));
        case WM_TIMER: capsLockWatcher(dialog, *keypad); return TRUE;
        case WM_PAINT:
            // The notice is passed on only while Caps Lock is on.
            paintKeypad(dialog, keypad->lettersOnly(),
                        keypad->capsLock ? keypad->run.message.c_str() : nullptr);
            return TRUE;
        case WM_DRAWITEM: drawKey(*keypad, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_DESTROY:
            // The parent gets WM_DESTROY while its children still exist, so the keys can have
            // their own procedures back for their last messages.
            for (int i = 0; i < kKeyCount; ++i) replaceProcedure(dialog, i, keypad->keyProcedures[i]);
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

int showKeypadDialog(int flags, Pin& out) {
    Keypad keypad{preparePasswordDialog(flags, DialogText::kKeypadTitle, DialogText::kCapsLockNotice)};
    // Done before the window opens, so that a failure returns an error and no keypad appears with
    // its digits unset.
    QX_TRY(shuffleDigits(keypad));
    runModally(IDD_KEYPAD, keypadDlgProc, &keypad);
    return finishPasswordDialog(keypad.run, out);
}

}  // namespace vela
