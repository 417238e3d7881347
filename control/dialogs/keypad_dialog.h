#pragma once

#include "control/dialogs/pin.h"

namespace vela {

/// The on-screen keypad, whose digits are shuffled. Results as for QXXPasswordDlg.
int showKeypadDialog(int flags, Pin& out);

}  // namespace vela
