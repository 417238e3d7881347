#include "control/dialogs/dialog_run.h"

#include <utility>

#include "control/dialogs/password_dialog.h"
#include "control/dialogs/resource.h"
#include "support/code_page.h"
#include "support/guard.h"
#include "support/log.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXPasswordDlg";
constexpr int kPasswordCapacity = 260;

void centerDialogOnScreen(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - client.bottom / 2;
    SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

/// The field does not wipe its own copy. A text of the same length takes its place in memory.
void overwrite(HWND field) {
    guarded([&] {
        SetWindowTextW(field, std::wstring(GetWindowTextLengthW(field), L' ').c_str());
        return kOk;
    });
}

}  // namespace

DialogRun preparePasswordDialog(int flags, DialogText title, DialogText message) {
    return {.flags = flags,
            .title = dialogText(title),
            .message = dialogText(message),
            .ok = dialogText(DialogText::kOkButton),
            .cancel = dialogText(DialogText::kCancelButton),
            .password = SecretText<char16_t>(kPasswordCapacity)};
}

void runModally(int dialogId, DLGPROC procedure, void* state) {
    if (DialogBoxParamW(dialogInstance(), MAKEINTRESOURCEW(dialogId), GetFocus(), procedure,
                        reinterpret_cast<LPARAM>(state)) != -1)
        return;
    // Where no desktop is, as for a service, the script has to give the PIN: say so in words.
    QX_ERROR("the PIN dialog could not be shown, error %lu", GetLastError());
}

int finishPasswordDialog(const DialogRun& run, Pin& out) {
    QX_TRY(run.result);
    const std::u16string_view typed = run.password.data();
    if (typed.empty()) return kPinRefused;
    if (run.flags & kFlagPinRule) QX_TRY(checkPinRule(typed));
    std::optional<Pin> pin = Pin::fromWide(kCodePageAnsi, typed);
    if (!pin) return kPinUnconvertible;
    out = std::move(*pin);
    return kOk;
}

void presentDialog(HWND dialog, const DialogRun& run) {
    SetWindowTextW(dialog, run.title.c_str());
    SetDlgItemTextW(dialog, IDOK, run.ok.c_str());
    SetDlgItemTextW(dialog, IDCANCEL, run.cancel.c_str());
    centerDialogOnScreen(dialog);
    SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
}

void endDialog(HWND dialog, DialogRun& run, int result) {
    // While a second dialog waits on top, this one lingers after its end, with the field overwritten.
    if (std::exchange(run.ended, true)) return;
    const HWND field = GetDlgItem(dialog, IDC_PASSWORD);
    if (result == kOk) GetWindowTextW(field, asWide(run.password.data()), kPasswordCapacity);
    overwrite(field);
    run.result = result;
    EndDialog(dialog, result);
}

bool answerDialog(HWND dialog, DialogRun& run, int command) {
    if (command != IDOK && command != IDCANCEL) return false;
    endDialog(dialog, run, command == IDOK ? kOk : kDialogCancelled);
    return true;
}

}  // namespace vela
