#include "rig/card.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <p11-kit/pkcs11.h>

namespace vela::rig {
namespace {

class CardTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_);
        void* entry = reinterpret_cast<void*>(GetProcAddress(module_, "C_GetFunctionList"));
        ASSERT_TRUE(entry);
        ASSERT_EQ(reinterpret_cast<CK_C_GetFunctionList>(entry)(&p11_), CKR_OK);
        ASSERT_EQ(p11_->C_Initialize(nullptr), CKR_OK);
    }

    void TearDown() override {
        if (p11_) p11_->C_Finalize(nullptr);
        FreeLibrary(module_);
    }

    Card card_{GetParam()};
    HMODULE module_ = LoadLibraryA(Card::modulePath().c_str());
    CK_FUNCTION_LIST* p11_ = nullptr;
};

TEST_P(CardTest, LogsInAndShowsTheCertificateAndBothKeys) {
    CK_SLOT_ID slots[4];
    CK_ULONG found = 0;
    ASSERT_EQ(p11_->C_GetSlotList(CK_TRUE, nullptr, &found), CKR_OK);
    ASSERT_EQ(found, 2u);
    ASSERT_EQ(p11_->C_GetSlotList(CK_TRUE, slots, &found), CKR_OK);
    EXPECT_EQ(slots[1], 1u);

    CK_TOKEN_INFO token;
    ASSERT_EQ(p11_->C_GetTokenInfo(slots[0], &token), CKR_OK);
    EXPECT_THAT(std::string(std::begin(token.label), std::end(token.label)), testing::StartsWith(GetParam()));

    CK_SESSION_HANDLE session;
    ASSERT_EQ(p11_->C_OpenSession(slots[0], CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
    std::basic_string<CK_UTF8CHAR> pin(Card::kPin, std::end(Card::kPin) - 1);
    ASSERT_EQ(p11_->C_Login(session, CKU_USER, pin.data(), static_cast<CK_ULONG>(pin.size())), CKR_OK);

    char label[] = "cert1";
    CK_ATTRIBUTE wanted{CKA_LABEL, label, sizeof label - 1};
    CK_OBJECT_HANDLE objects[4];
    ASSERT_EQ(p11_->C_FindObjectsInit(session, &wanted, 1), CKR_OK);
    ASSERT_EQ(p11_->C_FindObjects(session, objects, 4, &found), CKR_OK);
    EXPECT_EQ(found, 3u);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardTest, testing::Values("citizen", "ec256", "ec384", "ec521"));

}  // namespace
}  // namespace vela::rig
