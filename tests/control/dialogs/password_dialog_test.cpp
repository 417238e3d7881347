/*
 * Checks the result code, the PIN and the visible texts of the password dialogs. A DialogDriver
 * that is in scope answers the dialog that the next QXXPasswordDlg call opens, so it has to be
 * constructed before that call. The dialog's module, its language and a script's own title and
 * prompt outlast a single dialog, so the tests that change them also put back or choose what they
 * rely on.
 */
#include "control/dialogs/password_dialog.h"

#include <gmock/gmock.h>

#include "rig/dialog_driver.h"
#include "rig/files.h"
#include "rig/host.h"
#include "support/log.h"

namespace vela {
namespace {

using rig::DialogDriver;
using rig::windowText;
using testing::ElementsAre;

// Gives title, prompt, OK and Cancel in that order. The texts are copied while the dialog is open,
// and the cancelled result does not matter here.
std::vector<std::wstring> shownTexts(int mode = kModeSimpleDialog) {
    std::vector<std::wstring> texts;
    const DialogDriver user{[&](HWND dialog) {
        texts = {windowText(dialog), windowText(dialog, rig::kPinPrompt), windowText(dialog, IDOK),
                 windowText(dialog, IDCANCEL)};
        rig::cancel(dialog);
    }};
    Pin pin;
    QXXPasswordDlg(0, mode, pin);
    return texts;
}

TEST(PasswordDialog, JudgesWhatIsTypedAndAsksOnce) {
    const struct {
        std::wstring typed;
        int flags;
        int result;
        std::string pin;
    } cases[] = {
        {L"12345678", 0, 0, "12345678"},
        {L"a b", 0, 0, "a b"},
        {std::wstring(300, L'7'), 0, 0, std::string(259, '7')},
        {L"", 0, 5909, ""},
        {L"12345678", kFlagPinRule, 5909, ""},
        {L"13572468", kFlagPinRule, 0, "13572468"},
        {L"1357\U0001F511", 0, 5002, ""},
        {L"135724\U0001F511", kFlagPinRule, 5909, ""},
    };
    // A text that is too long is cut, 300 sevens to 259, and not refused. The key symbol gives
    // 5002 when no rule applies but 5909 under the rule, so the rule judges the text before it is
    // converted. A refusal does not open the dialog again, hence one showing in each case.
    for (const auto& [typed, flags, result, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(typed));
        const DialogDriver user{typed};
        Pin pin;
        EXPECT_EQ(QXXPasswordDlg(flags, kModeSimpleDialog, pin), result);
        EXPECT_EQ(pin.text(), expected);
        EXPECT_EQ(user.shown(), 1);
    }
}

TEST(PasswordDialog, TakesTheKeyboardAndHidesThePin) {
    const DialogDriver user{[](HWND dialog) {
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // The messages go to whatever has the focus, so the test also fails if the field does not
        // have it on opening.
        EXPECT_NE(SendMessageW(GetFocus(), EM_GETPASSWORDCHAR, 0, 0), 0);
        for (const char c : {'4', '2'}) SendMessageW(GetFocus(), WM_CHAR, c, 0);
        // Posted and not sent, as Enter works the default button only when it passes through the
        // dialog's message loop.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    }};
    Pin pin;
    EXPECT_EQ(QXXPasswordDlg(0, kModeSimpleDialog, pin), 0);
    EXPECT_EQ(pin.text(), "42");
}

TEST(PasswordDialog, EveryWayOutOfBothDialogsCancels) {
    const DialogDriver::Action ways[] = {
        rig::cancel,
        [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); },
        [](HWND dialog) { PostMessageW(GetDlgItem(dialog, rig::kPinField), WM_KEYDOWN, VK_ESCAPE, 0); },
    };
    for (const int mode : {kModeSimpleDialog, kModeKeypadDialog}) {
        for (const auto& leave : ways) {
            const DialogDriver user{[&](HWND dialog) {
                // With a good PIN already typed, an empty result shows that cancelling discards
                // it.
                SetDlgItemTextW(dialog, rig::kPinField, L"12345678");
                leave(dialog);
            }};
            Pin pin;
            EXPECT_EQ(QXXPasswordDlg(0, mode, pin), 5070);
            EXPECT_TRUE(pin.empty());
        }
    }
}

TEST(PasswordDialog, KeepsTheFirstAnswerAndClearsItsField) {
    const DialogDriver user{[](HWND dialog) {
        rig::enterPin(dialog, L"2468");
        // The field is overwritten with as many spaces as the PIN had characters. The second OK
        // finds those spaces and must not take them for the answer.
        EXPECT_EQ(windowText(dialog, rig::kPinField), L"    ");
        rig::press(dialog, IDOK);
    }};
    Pin pin;
    EXPECT_EQ(QXXPasswordDlg(0, kModeSimpleDialog, pin), 0);
    EXPECT_EQ(pin.text(), "2468");
}

TEST(PasswordDialog, TwoAtOnceKeepTheirAnswersApart) {
    const DialogDriver user{[](HWND dialog) {
        rig::enterPin(dialog, L"outer");
        // The outer dialog has its answer but its call has not returned yet. Cancelling a second
        // one at this point must not touch that answer.
        const DialogDriver again{rig::cancel};
        Pin inner;
        EXPECT_EQ(QXXPasswordDlg(0, kModeSimpleDialog, inner), 5070);
    }};
    Pin pin;
    EXPECT_EQ(QXXPasswordDlg(0, kModeSimpleDialog, pin), 0);
    EXPECT_EQ(pin.text(), "outer");
}

TEST(PasswordDialog, ADialogThatCannotBeShownFailsAndSaysSoAtTheErrorLevel) {
    const rig::TempDir dir;
    rig::writeFile(dir / "log.ini", "[Test]\nLog Level=2\nLog File=" + dir / "dialog.log\n");
    ASSERT_EQ(qxlog_init("Test", (dir / "log.ini").c_str()), kOk);
    EXPECT_EQ(setDialogInstance(nullptr), 5005);
    // A module without the dialogs' resources makes both kinds fail to open.
    setDialogInstance(GetModuleHandleW(L"ntdll.dll"));
    for (const int mode : {kModeSimpleDialog, kModeKeypadDialog}) {
        Pin pin;
        EXPECT_EQ(QXXPasswordDlg(0, mode, pin), 5001);
    }
    // Later tests need the program's own module again.
    setDialogInstance(GetModuleHandleW(nullptr));
    // The expression wants two ERROR lines, one for each mode.
    const std::string log = rig::run("cat " + dir / "dialog_*.log").output;
    EXPECT_THAT(log, testing::ContainsRegex("ERROR.*the PIN dialog could not be shown.*\r\n.*ERROR.*the PIN "
                                            "dialog could not be shown"));
}

TEST(DialogTexts, FollowTheLanguage) {
    const struct {
        const char* name;
        std::vector<std::wstring> texts;
        std::wstring keypadTitle;
        std::wstring notice;
    } languages[] = {
        {"BIG5",
         {L"請輸入您的卡片密碼 ( Please input your password )", L"卡片密碼 ( Password )", L"確定", L"取消"},
         L"請輸入密碼",
         L"輸入模式為大寫"},
        {"gb", {L"请输入密码", L"密码", L"确定", L"取消"}, L"请输入密码", L"输入模式为大写"},
        {"jp",
         {L"パスワードを入力してください", L"パスワード", L"決定する", L"キャンセル"},
         L"パスワードを入力してください",
         L"大文字に入力モード"},
        {"english",
         {L"Please input password", L"Password", L"OK", L"Cancel"},
         L"Please input password",
         L"\"Caps Lock\" key is on"},
    };
    for (const auto& [name, texts, keypadTitle, notice] : languages) {
        EXPECT_EQ(selectDialogLanguage(name), 0);
        // An unknown name is refused and leaves the language as it was, which the texts below
        // confirm.
        EXPECT_EQ(selectDialogLanguage("german"), 5004);
        EXPECT_EQ(shownTexts(), texts);
        // The keypad has no prompt, so its text reads as empty.
        EXPECT_THAT(shownTexts(kModeKeypadDialog), ElementsAre(keypadTitle, L"", texts[2], texts[3]));
        EXPECT_EQ(dialogText(DialogText::kCapsLockNotice), notice);
    }
    EXPECT_EQ(selectDialogLanguage(nullptr), 5005);
}

TEST(DialogTexts, SystemLanguagesMapToTheFour) {
    using enum DialogLanguage;
    // The low ten bits are the language and the rest its regional variant. 0x0404, 0x0804, 0x0C04
    // and 0x1004 are all language 4, Chinese, with variants 1, 2, 3 and 4, of which only 2 is
    // simplified here. A language without texts of its own, such as 0x0407, gets English.
    const std::pair<LANGID, DialogLanguage> cases[] = {
        {0x0404, kTraditionalChinese},
        {0x0C04, kTraditionalChinese},
        {0x1004, kTraditionalChinese},
        {0x0804, kSimplifiedChinese},
        {0x0411, kJapanese},
        {0x0809, kEnglish},
        {0x0407, kEnglish},
    };
    for (const auto& [id, language] : cases) EXPECT_EQ(dialogLanguageOf(id), language) << id;
}

TEST(DialogTexts, AScriptsOwnAreCutAndLastUntilEmptied) {
    selectDialogLanguage("english");
    // Forty characters come out as 31, in both runs.
    setDialogTitle(std::u16string(40, u'報'));
    setDialogPrompt(u"Card PIN");
    for (int run = 0; run < 2; ++run) {
        EXPECT_THAT(shownTexts(), ElementsAre(std::wstring(31, L'報'), L"Card PIN", L"OK", L"Cancel"));
    }
    // Emptying them brings back the language's own texts, also for the tests that follow.
    setDialogTitle({});
    setDialogPrompt(u"");
    EXPECT_THAT(shownTexts(), ElementsAre(L"Please input password", L"Password", L"OK", L"Cancel"));
}

}  // namespace
}  // namespace vela
