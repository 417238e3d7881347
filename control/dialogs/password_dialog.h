// Asking the user for the PIN.
#pragma once

#include "control/dialogs/dialog_settings.h"
#include "control/dialogs/pin.h"
#include "control/dialogs/pin_rule.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kDialogCancelled = 5070;
/// The code page cannot hold what was typed.
inline constexpr VelaResultCode kPinUnconvertible = 5002;

// The bits of a method's flags that the dialogs read.
inline constexpr int kFlagPinRule = 0x40;
inline constexpr int kFlagKeypadLettersOnly = 0x400;
inline constexpr int kFlagKeypadMouseOnly = 0x800;  ///< The edit field is read-only.

// The modes of QXXPasswordDlg.
inline constexpr int kModeKeypadDialog = 0;
inline constexpr int kModeSimpleDialog = 0x2;

/// Shows a modal dialog, once, and gives the PIN in the ANSI code page. kDialogCancelled, kPinRefused,
/// kPinUnconvertible, or kCallFailed when the dialog cannot be shown.
/// The thread's messages are served meanwhile, so a script may call the control again before this returns.
int QXXPasswordDlg(int flags, int mode, Pin& out);

}  // namespace vela
