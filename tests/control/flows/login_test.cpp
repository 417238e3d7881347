#include "control/dialogs/password_dialog.h"
#include "control/flows/card_queries.h"
#include "control/flows/flow_fixture.h"
#include "control/flows/settings.h"
#include "rig/dialog_driver.h"

namespace vela::test {
namespace {

using rig::DialogDriver;
using testing::Pair;

constexpr wchar_t kTypedPin[] = L"12345678";
constexpr int kUntouched = -1;

using Login = FlowTest;

/// The result, and the count of failed tries.
std::pair<int, int> verify(const Pin& pin) {
    int count = kUntouched;
    const int result = QXVELA_VerifyPIN(pin, 0, count);
    return {result, count};
}

TEST_F(Login, EachCallSpendsOneTryAndTellsTheCount) {
    EXPECT_THAT(verify(kWrongPin), Pair(9039, 1));
    EXPECT_THAT(verify(kRightPin), Pair(0, 0));
    EXPECT_EQ(sign(kWrongPin), 9039);
    EXPECT_THAT(verify(kWrongPin), Pair(9039, 2));
    EXPECT_THAT(verify(kWrongPin), Pair(9039, 3));
    EXPECT_THAT(verify(kRightPin), Pair(9043, 3));
    EXPECT_EQ(faults_.logins(), 6);
}

TEST_F(Login, ALostSessionHidesTheAnswerAndTheCount) {
    faults_.fail("C_GetSessionInfo", CKR_DEVICE_REMOVED, 2);
    EXPECT_THAT(verify(kWrongPin), Pair(9046, kUntouched));
}

TEST_F(Login, ALongPinIsCut) {
    verify(Pin{std::string(300, '7')});
    EXPECT_EQ(faults_.last().pin.data(), std::string(259, '7'));
}

TEST_F(Login, TheCardJudgesAPinWhileAKeptSessionIsLoggedIn) {
    QXXVELA_CONTEXT kept;
    require(QXVELA_SignInit(kept, kRightPin, 0));
    EXPECT_THAT(verify(kWrongPin), Pair(9039, 1));
    require(QXVELA_SignInit(kept, kRightPin, 0));
    EXPECT_THAT(verify(kRightPin), Pair(0, 0));
    EXPECT_EQ(faults_.logins(), 4);

    require(QXVELA_SignInit(kept, kRightPin, 0));
    faults_.fail("C_Logout", CKR_DEVICE_ERROR);
    EXPECT_EQ(verify(kWrongPin).first, 9062) << "a PIN that was not judged is not a good one";
}

TEST_F(Login, AsksForAMissingPin) {
    const DialogDriver user{kTypedPin};
    EXPECT_EQ(sign(kNoPin), 0);
    EXPECT_EQ(sign(kRightPin), 0);
    EXPECT_EQ(user.shown(), 1);
}

TEST_F(Login, NoTryIsSpentOnWhatTheDialogRefuses) {
    const auto typing = [&](const wchar_t* text, int flags) {
        const DialogDriver user{text};
        return sign(kNoPin, flags);
    };
    EXPECT_EQ(typing(L"", 0), 5909);
    EXPECT_EQ(typing(kTypedPin, kFlagPinRule), 5909);
    EXPECT_EQ(typing(L"1234567\U0001F511", 0), 5002);
    const DialogDriver user{rig::cancel};
    EXPECT_THAT(verify(kNoPin), Pair(5070, kUntouched));
    EXPECT_EQ(faults_.logins(), 0);
    EXPECT_EQ(faults_.openSessions(), 0);
}

TEST_F(Login, NoPinIsAskedForWithoutASession) {
    const DialogDriver user{kTypedPin};
    QXXVELA_CONTEXT kept;
    EXPECT_EQ(QXVELA_SignInitLogin(kept, kNoPin, 0), 9046);
    EXPECT_EQ(user.shown(), 0);
}

TEST_F(Login, APinIsNotTriedOnASessionThatChangedBehindTheDialog) {
    faults_.settings().slots = 2;
    QXXVELA_CONTEXT kept;
    const std::function<void()> meanwhile[] = {
        [&] { QXVELA_SignFinal(kept); },
        [&] { EXPECT_EQ(sign(kNoPin, kFlagNoLogin), 9063); },
        [&] {
            setReaderSlotIndex(1);
            EXPECT_EQ(QXVELA_SignInit(kept, kNoPin, kFlagNoLogin), 0);
        },
    };
    for (const auto& reenter : meanwhile) {
        const DialogDriver user{[&](HWND dialog) {
            reenter();
            rig::enterPin(dialog, kTypedPin);
        }};
        EXPECT_EQ(QXVELA_SignInit(kept, kNoPin, 0), 9046);
    }
    EXPECT_EQ(faults_.logins(), 0);

    EXPECT_EQ(QXVELA_SignInitLogin(kept, kRightPin, 0), 0) << "the session that was opened last is whole";
    EXPECT_EQ(sign(kept), 0);
}

TEST_F(Login, TheCardJudgesAPinEvenAfterALoginBehindTheDialog) {
    QXXVELA_CONTEXT kept;
    const DialogDriver user{[&](HWND dialog) {
        EXPECT_EQ(QXVELA_SignInit(kept, kRightPin, 0), 0);
        rig::enterPin(dialog, L"97531864");
    }};
    EXPECT_THAT(verify(kNoPin), Pair(9039, 1));
}

}  // namespace
}  // namespace vela::test
