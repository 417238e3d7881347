#include "rig/dialog_driver.h"

#include <utility>

namespace vela::rig {
namespace {

constexpr UINT kTickMilliseconds = 10;
constexpr int kPatienceTicks = 500;
constexpr wchar_t kSeenMark[] = L"DialogDriver";

thread_local DialogDriver* innermost = nullptr;

BOOL CALLBACK findNewDialog(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || !GetDlgItem(window, kPinField) || GetPropW(window, kSeenMark))
        return TRUE;
    SetPropW(window, kSeenMark, window);
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

DialogDriver::DialogDriver(Action action)
    : action_(std::move(action)),
      outer_(std::exchange(innermost, this)),
      timer_(SetTimer(nullptr, 0, kTickMilliseconds, tick)) {}

DialogDriver::DialogDriver(const std::wstring& pin)
    : DialogDriver([pin](HWND dialog) { enterPin(dialog, pin); }) {}

DialogDriver::~DialogDriver() {
    KillTimer(nullptr, timer_);
    innermost = outer_;
}

void CALLBACK DialogDriver::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!innermost) return;
    DialogDriver& driver = *innermost;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findNewDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog) {
        driver.current_ = dialog;
        driver.idleTicks_ = 0;
        ++driver.shown_;
        driver.action_(dialog);
    } else if (++driver.idleTicks_ == kPatienceTicks) {
        EndDialog(driver.current_, -1);
    }
}

void press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void enterPin(HWND dialog, const std::wstring& pin) {
    SetDlgItemTextW(dialog, kPinField, pin.c_str());
    press(dialog, IDOK);
}

void cancel(HWND dialog) {
    press(dialog, IDCANCEL);
}

std::wstring windowText(HWND dialog, int id) {
    const HWND window = id ? GetDlgItem(dialog, id) : dialog;
    std::wstring text(GetWindowTextLengthW(window), 0);
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1);
    return text;
}

}  // namespace vela::rig
