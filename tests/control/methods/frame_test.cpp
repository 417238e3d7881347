// What all the methods have in common, and the settings.

#include <future>

#include "control/methods/helpers.h"
#include "control/methods/named_lock.h"
#include "control/methods/reference_dirs.h"

namespace vela::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

using Frame = Methods;

// Once VELA_ReadFile has failed, code() reads the same 5004 after SetCodePage, which leaves the
// last error alone. VELA_GetErrorPINCount is a method that sets it anew.
TEST_F(Frame, TheLastErrorStaysUntilTheNextWorkingMethod) {
    EXPECT_EQ(page.lastError(), 0);
    EXPECT_EQ(page.code("VELA_ReadFile", pki("ca.pem"), 0), 5004);
    EXPECT_EQ(page.code("SetCodePage", 65001), 5004);
    EXPECT_EQ(page.code("VELA_GetErrorPINCount"), 0);
}

// Calls every method outside the list by its DISPID, once with null and once with "" for all its
// texts, and with 0x20 for each other parameter.
TEST_F(Frame, EveryMethodRefusesMissingTextsBeforeTheCardIsTouched) {
    // These have no text that must be there.
    const std::vector<DISPID> exempt{2,  3,  21, 22, 27, 29, 34, 39, 40, 43, 45,
                                     51, 52, 53, 54, 55, 56, 62, 63, 64, 67};
    int refusing = 0;
    for (const auto& [id, parameters] : page.methods()) {
        if (std::ranges::count(exempt, id)) continue;
        ++refusing;
        for (const rig::Value& missing : {rig::Value{nullptr}, rig::Value{""}}) {
            std::vector<rig::Value> arguments;
            for (const VARTYPE type : parameters)
                arguments.push_back(type == VT_BSTR ? missing : rig::Value{0x20});
            page.invoke(id, arguments);
            EXPECT_EQ(page.lastError(), 5005) << id;
        }
    }
    // The 21 exempt methods leave 41 that must refuse. The sum catches an empty method table, a
    // new method and a stale number in the list, none of which the loop would notice.
    EXPECT_EQ(refusing + exempt.size(), 62U);
    EXPECT_EQ(pc.faults.calls(), 0);
}

// The methods return S_OK even when they fail, so a caller learns of the failure from the last
// error. Starting from a pointer that is not null tells a result left alone from one set to null,
// as the XML method does.
TEST_F(Frame, AFailureLeavesTheResultAloneButForXml) {
    const rig::Value text{"x"}, pin{kPin};
    BSTR result = text.bstrVal;
    EXPECT_EQ(page->CAPICertGetVersion(text.bstrVal, 0, &result), S_OK);
    EXPECT_EQ(result, text.bstrVal);
    EXPECT_EQ(page->VELA_XMLCalcTemplateDigest(text.bstrVal, text.bstrVal, &result), S_OK);
    EXPECT_EQ(result, nullptr);

    EXPECT_EQ(page->VELA_SignData(pin.bstrVal, text.bstrVal, nullptr, 0, 0, nullptr), S_OK);
    EXPECT_EQ(page.lastError(), 5005);
    EXPECT_EQ(pc.faults.calls(), 0);
}

// The driver's name shows the effect best: "" is normally accepted and brings back the default,
// but under an unknown code page even that counts as missing. Code page 0 makes texts readable
// again.
TEST_F(Frame, AnUnknownCodePageMakesEveryTextMissing) {
    page.call("SetCodePage", 12345);
    EXPECT_EQ(page.code("CAPICertGetVersion", pem("rsa"), 0), 5005);
    EXPECT_EQ(page.code("VELA_SetPKCS11Driver", ""), 5005);
    page.call("SetCodePage", 0);
    EXPECT_EQ(page.text("CAPICertGetVersion", pem("rsa"), 0), "V3");
}

// Holds one mutex at a time and shows that VELA_VerifyPIN passes it while the method paired with
// it waits.
TEST_F(Frame, AMethodWaitsForItsOwnMutexOnly) {
    for (const auto& [name, waiting] :
         {std::pair{L"QXVELA", "VELA_SignInit"}, {L"PWVELA", "VELA_SignInitLogin"}}) {
        const Owned<void, CloseHandle> mutex{CreateMutexW(nullptr, FALSE, name)};
        ASSERT_EQ(WaitForSingleObject(mutex.get(), INFINITE), WAIT_OBJECT_0);
        std::promise<void> passed;
        // The calls need a thread of their own, because a Windows mutex lets the thread that owns
        // it in again without waiting.
        auto done = std::async(std::launch::async, [&, method = waiting] {
            rig::Page other;
            EXPECT_EQ(other.code("VELA_VerifyPIN", kPin, 0), 0);
            passed.set_value();
            other.call(method, kPin, 0);
        });
        EXPECT_EQ(passed.get_future().wait_for(60s), std::future_status::ready);
        // The first wait ends as soon as the promise is set, so 60 s is only a ceiling. This one
        // must run its full 300 ms, and the blocked method must not have opened a session yet.
        EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout);
        EXPECT_EQ(pc.faults.openSessions(), 0);
        ReleaseMutex(mutex.get());
        done.get();
    }
}

// The outer lock holds the mutex while a second thread gives up after 10 ms and goes on without
// it. When that late lock ends, it must leave the mutex with its owner.
TEST(NamedLockTest, GoesOnAfterItsTimeAndReleasesOnlyWhatItHolds) {
    const auto isFree = [](DWORD waitMs) {
        const Owned<void, CloseHandle> mutex{CreateMutexW(nullptr, FALSE, L"PWVELA")};
        return WaitForSingleObject(mutex.get(), waitMs) == WAIT_OBJECT_0 && ReleaseMutex(mutex.get());
    };
    const Owned<void, CloseHandle> keptOpen{CreateMutexW(nullptr, FALSE, L"PWVELA")};
    {
        const NamedLock held{Mutex::kLogin};
        std::async(std::launch::async, [&] {
            {
                const NamedLock late{Mutex::kLogin, 10};
                // Cleared here so that an ERROR_NOT_OWNER seen after the block can only come from
                // the end of `late`, had it released a mutex it did not get.
                SetLastError(0);
            }
            EXPECT_NE(GetLastError(), DWORD{ERROR_NOT_OWNER});
            EXPECT_FALSE(isFree(0));
        }).get();
    }
    // Asked from another thread, since the one that held the mutex would get it even if it were
    // still held.
    EXPECT_TRUE(std::async(std::launch::async, isFree, 60'000).get());
}

// A separator or a colon is refused as a bad argument, while a bare name that cannot be loaded
// gives 9110.
TEST_F(Frame, TheDriverIsABareNameOfAModule) {
    for (const auto& [name, code] :
         {std::pair{"a\\b.dll", 5005}, {"a/b.dll", 5005}, {"C:b.dll", 5005}, {"absent.dll", 9110}})
        EXPECT_EQ(page.call("VELA_SetPKCS11Driver", name).number(), code) << name;
    // A module that exists but does not offer PKCS #11 is refused too. After all these failures
    // the driver chosen before is still in use, as the slot count of 1 shows.
    EXPECT_NE(page.code("VELA_SetPKCS11Driver", "version.dll"), 0);
    EXPECT_EQ(page.code("VELA_SetPKCS11Driver", nullptr), 5005);
    EXPECT_EQ(page.call("VELA_GetSlotCount").number(), 1);

    // SoftHSM itself has a second slot. The choice outlasts the creation of another control.
    EXPECT_EQ(page.code("VELA_SetPKCS11Driver", "softhsm2.dll"), 0);
    EXPECT_EQ(rig::Page{}.call("VELA_GetSlotCount").number(), 2);
    EXPECT_EQ(page.code("VELA_SetPKCS11Driver", ""), 0);
    EXPECT_EQ(page.call("VELA_GetSlotCount").number(), 1);
}

TEST_F(Frame, TheSlotIsSharedAndANewControlResetsIt) {
    pc.faults.settings().slots = 2;
    const auto slotUsed = [&] {
        const int code = page.code("VELA_DetectCard", 0);
        return code ? code : pc.faults.last().slotIndex;
    };
    // Setting a slot succeeds whatever its number, and the number counts only at the next use:
    // with two slots, 2 is past the end and gives 9112, -3 falls back to 0, and 1 is taken as it
    // is.
    for (const auto& [slot, used] : {std::pair{2, 9112}, {-3, 0}, {1, 1}}) {
        EXPECT_EQ(page.call("VELA_SetReaderSlot", 0, slot).number(), 0);
        EXPECT_EQ(slotUsed(), used);
    }
    rig::Page{};
    EXPECT_EQ(slotUsed(), 0);
}

// replace() drops empty parts and cuts a folder to 1023 characters. add() keeps an empty folder,
// cuts to 259 and skips what the list already has: "a" is skipped, "A" is new, and the second long
// path equals the first once cut.
TEST(ReferenceDirListTest, KeepsOrderCaseAndLimits) {
    ReferenceDirList list;
    list.replace("a,,b," + std::string(2000, 'c'));
    const std::string longPath(300, 'd');
    for (const std::string& folder : std::vector<std::string>{"a", "A", "", longPath, longPath})
        list.add(folder);
    EXPECT_THAT(list.folders(),
                ElementsAre("a", "b", std::string(1023, 'c'), "", "A", longPath.substr(0, 259)));
}

}  // namespace
}  // namespace vela::test
