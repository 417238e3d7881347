#pragma once

namespace vela::platform {

/// Shows the text in a box with no owner, no caption and an OK button, and waits until that is closed.
void showMessageBox(const char* text);

}  // namespace vela::platform
