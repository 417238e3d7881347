// Playing the user at the PIN dialogs. The test program needs vela_test's DISPLAY.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vela::rig {

/// For the length of its scope, acts once on each dialog that this thread shows. The action runs inside the
/// dialog's message loop, as a page's timer would, so it may call the control again, and have a driver of its
/// own for the dialog which that opens. A dialog that it leaves open is ended after some seconds, unanswered.
class DialogDriver {
public:
    using Action = std::function<void(HWND dialog)>;

    explicit DialogDriver(Action action);
    /// Enters this PIN.
    explicit DialogDriver(const std::wstring& pin);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    /// How many dialogs there have been.
    int shown() const { return shown_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);

    Action action_;
    DialogDriver* outer_;
    UINT_PTR timer_;
    HWND current_ = nullptr;
    int idleTicks_ = 0;
    int shown_ = 0;
};

inline constexpr int kPinField = 42000;
inline constexpr int kPinPrompt = 2001;

/// Presses a button, such as IDCANCEL.
void press(HWND dialog, int id);

/// Types the PIN and presses OK.
void enterPin(HWND dialog, const std::wstring& pin);

void cancel(HWND dialog);

/// The text of a control of the dialog; with no id, its title.
std::wstring windowText(HWND dialog, int id = 0);

}  // namespace vela::rig
