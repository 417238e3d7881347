/*
 * Asks for the PIN in one of two modal dialogs, chosen by a bit of the mode. The simple one is
 * prepared, run and judged here with the shared helpers, and its DialogRun stays on the stack
 * until the window has closed.
 */
#include "control/dialogs/password_dialog.h"

#include "control/dialogs/dialog_run.h"
#include "control/dialogs/keypad_dialog.h"
#include "control/dialogs/resource.h"

namespace vela {
namespace {

INT_PTR CALLBACK passwordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRun* run = stateOf<DialogRun>(dialog, message, lParam);
    if (!run) return FALSE;
    if (message == WM_INITDIALOG) {
        SetDlgItemTextW(dialog, IDC_PROMPT, run->message.c_str());
        presentDialog(dialog, *run);
    }
    // WM_INITDIALOG gives FALSE here too, which keeps the focus that presentDialog has set.
    return message == WM_COMMAND && answerDialog(dialog, *run, LOWORD(wParam));
}

int showPasswordDialog(int flags, Pin& out) {
    DialogRun run = preparePasswordDialog(flags, DialogText::kTitle, DialogText::kPrompt);
    runModally(IDD_PASSWORD, passwordDlgProc, &run);
    return finishPasswordDialog(run, out);
}

}  // namespace

int QXXPasswordDlg(int flags, int mode, Pin& out) {
    // One bit decides: 2 and 3 show the simple dialog, 0 and 1 the keypad.
    return mode & kModeSimpleDialog ? showPasswordDialog(flags, out) : showKeypadDialog(flags, out);
}

}  // namespace vela
