// What the two dialogs share. Internal to the folder.
#pragma once

#include <windows.h>

#include <string>

#include "control/dialogs/dialog_settings.h"
#include "control/dialogs/pin.h"
#include "support/result.h"

namespace vela {

/// One showing of a dialog. Each has its own, since a script can open a second dialog while the first waits.
/// What can throw is done before the dialog opens: no exception may pass through Windows.
struct DialogRun {
    int flags;
    std::wstring title;
    std::wstring message;  ///< The prompt, or the keypad's notice.
    std::wstring ok;
    std::wstring cancel;
    SecretText<char16_t> password;
    int result = kCallFailed;  ///< Until the user answers.
    bool ended = false;
};

DialogRun preparePasswordDialog(int flags, DialogText title, DialogText message);

/// Runs a dialog of the resources. Its procedure finds `state` with stateOf. A dialog that cannot be shown is
/// logged, and leaves the run's result as it was.
void runModally(int dialogId, DLGPROC procedure, void* state);

/// Judges what was typed.
int finishPasswordDialog(const DialogRun& run, Pin& out);

/// Call it for every message of the dialog. NULL before WM_INITDIALOG.
template <class State>
State* stateOf(HWND dialog, UINT message = WM_NULL, LPARAM argument = 0) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, argument);
    return reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

/// Sets the title and the buttons' texts, centres the dialog above all other windows, and gives the edit
/// field the focus.
void presentDialog(HWND dialog, const DialogRun& run);

/// Ends the dialog with this result; with kOk, what was typed is kept.
void endDialog(HWND dialog, DialogRun& run, int result);

/// Ends the dialog if the command is OK or Cancel, and tells whether it was.
bool answerDialog(HWND dialog, DialogRun& run, int command);

}  // namespace vela
