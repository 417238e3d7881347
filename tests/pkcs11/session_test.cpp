#include "pkcs11/session.h"

#include "pkcs11/card_fixture.h"

namespace vela::test {
namespace {

using SessionTest = CardFixture;

TEST_F(SessionTest, MirrorsTheLoginState) {
    EXPECT_EQ(session_->info.state, CKS_RW_PUBLIC_SESSION);
    logIn();
    EXPECT_EQ(session_->info.state, CKS_RW_USER_FUNCTIONS);
    EXPECT_STREQ(faults_.last().pin.data(), rig::Card::kPin);
    EXPECT_EQ(QXXP11_Login(session_, rig::Card::kPin), kP11AlreadyLoggedIn);

    QXXP11_Session readOnly;
    bool loggedIn = false;
    ASSERT_EQ(QXXP11_SessionOpenEx(&connection_.module, &readOnly, 0), kOk);
    EXPECT_EQ(readOnly.info.state, CKS_RO_USER_FUNCTIONS);
    EXPECT_EQ(QXXP11_GetSessionInfo(&readOnly, &loggedIn), kOk);
    EXPECT_TRUE(loggedIn);
    faults_.failCall(1, CKR_DEVICE_REMOVED);
    EXPECT_EQ(QXXP11_GetSessionInfo(&readOnly, &loggedIn), kP11DeviceRemoved);
    EXPECT_FALSE(loggedIn);

    EXPECT_EQ(QXXP11_Logout(session_), kOk);
    EXPECT_FALSE(isLoggedIn(*session_));
    EXPECT_EQ(QXXP11_SessionClose(&readOnly), kOk);
    EXPECT_EQ(faults_.openSessions(), 1);
}

TEST_F(SessionTest, EachLoginSpendsOneTryAtMost) {
    EXPECT_EQ(QXXP11_Login(session_, nullptr), kBadArgument);
    for (const CK_ULONG triesLeft : {2, 1, 0}) {
        EXPECT_EQ(QXXP11_Login(session_, "87654321"), kP11PinIncorrect);
        ASSERT_EQ(QXXP11_GetSessionInfo(session_, nullptr), kOk);
        EXPECT_EQ(session_->info.ulDeviceError, triesLeft);
    }
    EXPECT_EQ(QXXP11_Login(session_, rig::Card::kPin), kP11PinLocked);
    faults_.failCall(1, CKR_DEVICE_ERROR);
    EXPECT_EQ(QXXP11_Login(session_, rig::Card::kPin), kP11DeviceError);
    EXPECT_EQ(faults_.logins(), 5);
}

TEST_F(SessionTest, AFailedOpeningLeavesNoSession) {
    for (const int failingCall : {1, 2}) {
        QXXP11_Session second;
        faults_.failCall(failingCall, CKR_DEVICE_ERROR);
        EXPECT_EQ(QXXP11_SessionOpen(&connection_.module, &second), kP11DeviceError);
        EXPECT_EQ(faults_.openSessions(), 1);
        EXPECT_EQ(QXXP11_SessionClose(&second), kP11SessionHandleInvalid);
    }
}

}  // namespace
}  // namespace vela::test
