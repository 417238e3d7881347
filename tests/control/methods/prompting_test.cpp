// The methods when the script gives no PIN.

#include "control/methods/helpers.h"
#include "rig/dialog_driver.h"

namespace vela::test {
namespace {

using namespace std::literals;

using Prompting = Methods;

const std::wstring kTypedPin = rig::widen(kPin);

// Every call here leaves out the PIN, so each shows one dialog, four in all. The last one shows it
// too: that its folder is absent comes out only when the file is to be written.
TEST_F(Prompting, TheTypedPinSignsAndDecrypts) {
    const rig::DialogDriver user{kTypedPin};
    EXPECT_EQ(verified(page.text("VELA_SignData", nullptr, "text", "", 0)), "text");
    EXPECT_EQ(page.text("VELA_Decrypt", envelopeOf(kBig5Bytes), 0, 0), "簽署");
    EXPECT_EQ(page.call("VELA_Decrypt2File", envelopeOf("\0\xFF\n"s), dir / "签.bin", 0, 0).number(), 0);
    EXPECT_EQ(rig::readFile(dir / "签.bin"), "\0\xFF\n"s);
    EXPECT_EQ(page.call("VELA_Decrypt2File", envelopeOf("text"), dir / "absent/out", 0, 0).number(), 5903);
    EXPECT_EQ(user.shown(), 4);
}

// Each driver is a temporary that lives until its decrypt() call has returned, so it answers just
// that call's dialog. Neither cancelling, nor an empty PIN, nor flag 0x40 with the right PIN may
// lead to a login or touch the file.
TEST_F(Prompting, NoTryIsSpentWithoutAnAcceptablePin) {
    const auto decrypt = [&](const rig::DialogDriver&, int flags) {
        return page.code("VELA_Decrypt2File", envelopeOf("new"), dir / "out", flags, 0);
    };
    file("out", "old");
    EXPECT_EQ(decrypt(rig::DialogDriver{rig::cancel}, 0), 5070);
    EXPECT_EQ(decrypt(rig::DialogDriver{L""s}, 0), 5909);
    EXPECT_EQ(decrypt(rig::DialogDriver{kTypedPin}, 0x40), 5909);
    EXPECT_EQ(pc.faults.logins(), 0);
    EXPECT_EQ(rig::readFile(dir / "out"), "old");
}

// Text 51005 is the title and 51007 the prompt. 51006 is accepted without showing in either, and
// dialog 28000 is refused, so its "other" must not replace the title.
TEST_F(Prompting, AScriptSetsTheTitleAndThePrompt) {
    EXPECT_EQ(page.call("SetDialogString", 28001, 51005, "申報").number(), 0);
    EXPECT_EQ(page.call("SetDialogString", 28001, 51007, "卡片").number(), 0);
    EXPECT_EQ(page.call("SetDialogString", 28001, 51006, "other").number(), 0);
    EXPECT_EQ(page.call("SetDialogString", 28000, 51005, "other").number(), 5004);
    std::wstring texts;
    const rig::DialogDriver user{[&](HWND dialog) {
        texts = rig::windowText(dialog) + L'|' + rig::windowText(dialog, rig::kPinPrompt);
        rig::cancel(dialog);
    }};
    EXPECT_EQ(page.code("VELA_VerifyPIN", "", 0), 5070);
    EXPECT_EQ(texts, L"申報|卡片");
}

// VELA_SignFinal runs inside VELA_SignInit, on the same control. The PIN typed afterwards must not
// log in to a session that has ended.
TEST_F(Prompting, ThePageMayEndTheSessionWhileTheDialogIsOpen) {
    const rig::DialogDriver user{[&](HWND dialog) {
        page.call("VELA_SignFinal", 0);
        rig::enterPin(dialog, kTypedPin);
    }};
    EXPECT_NE(page.code("VELA_SignInit", "", 0), 0);
    EXPECT_EQ(pc.faults.logins(), 0);
}

TEST_F(Prompting, TheHostMayLetGoOfTheControlWhileTheDialogIsOpen) {
    rig::ComPtr<IVELACryptDRU> control;
    ASSERT_EQ(CoCreateInstance(CLSID_VELACryptDRU, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control)),
              S_OK);
    const rig::DialogDriver user{[&](HWND dialog) {
        // This drops the test's own reference while VELA_SignInit is still running on the control,
        // so the control must stay alive until the call returns. Its session goes with it then,
        // which the last check shows.
        control.Reset();
        EXPECT_EQ(pc.faults.openSessions(), 1);
        rig::enterPin(dialog, kTypedPin);
    }};
    LONG code = -1;
    EXPECT_EQ(control->VELA_SignInit(nullptr, 0, &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pc.faults.openSessions(), 0);
}

}  // namespace
}  // namespace vela::test
