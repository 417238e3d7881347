/*
 * Wraps MessageBoxA, which takes text in the ANSI code page.
 */
#include "toolkit/x509/message_box.h"

#include <windows.h>

namespace vela::platform {

void showMessageBox(const char* text) {
    MessageBoxA(nullptr, text, "", MB_OK);
}

}  // namespace vela::platform
