/*
 * Opens token sessions against a PKCS #11 module and a smart card service whose answers are
 * forced, and checks result codes together with counts of loads, logins and open sessions. The
 * counts tell which module was reached and whether a session was left behind, which a code alone
 * would not show. Settings, fault and count state are shared within a test, so each step builds on
 * those before it, and a reset of the faults starts a new round.
 */
#include <filesystem>

#include "control/flows/card_queries.h"
#include "control/flows/flow_fixture.h"
#include "control/flows/settings.h"
#include "rig/reader.h"

namespace vela::test {
namespace {

using rig::ReaderFault;
using testing::ElementsAre;

using TokenSession = FlowTest;

int openSession() {
    QXXVELA_CONTEXT context;
    return QXXVELA_Init(context);
}

TEST_F(TokenSession, NeedsAReaderBeforeAnyModuleIsLoaded) {
    const auto withFault = [](const char* call, std::uint32_t answer) {
        // The fault has to live while the session opens, and it ends before the next expectation
        // sets its own.
        const ReaderFault fault{call, answer};
        return openSession();
    };
    EXPECT_EQ(withFault(ReaderFault::kListReaders, SCARD_E_NO_READERS_AVAILABLE), 5902);
    // A listing that succeeds under the fault must give the same 5902 as one that reports no
    // readers, while other service errors come back unchanged.
    EXPECT_EQ(withFault(ReaderFault::kListReaders, 0), 5902);
    EXPECT_EQ(withFault(ReaderFault::kListReaders, SCARD_E_SERVICE_STOPPED), SCARD_E_SERVICE_STOPPED);
    EXPECT_EQ(withFault(ReaderFault::kEstablishContext, SCARD_E_NO_SERVICE), SCARD_E_NO_SERVICE);
    EXPECT_EQ(faults_.loads(), 0);
}

TEST_F(TokenSession, ListsEachCandidateInTheDirectoryThenBare) {
    setPKCS11ModuleDir("D:\\cards\\");
    setPKCS11ModuleName("own.dll");
    buildPKCS11ModuleList();
    EXPECT_THAT(pkcs11ModuleList(), ElementsAre("D:\\cards\\own.dll", "own.dll"));

    setPKCS11ModuleName("");
    buildPKCS11ModuleList();
    const std::vector<std::string> list = pkcs11ModuleList();
    // With no name set, the built-in candidates are used: 18 entries are nine names, each with the
    // directory and then bare.
    ASSERT_EQ(list.size(), 18U);
    EXPECT_EQ(list.front(), "D:\\cards\\VELACardPKCS11_V303.dll");
    EXPECT_EQ(list.back(), "VELACardPKCS11.dll");

    // The two fail differently, so the result tells which was tried last.
    setPKCS11ModuleName("own.dll");
    std::filesystem::copy_file(rig::Faults::modulePath(), dir_ / "own.dll");
    // The directory is not on PATH yet, so only the first entry finds the copy. Its C_Initialize
    // fails, which makes the one load, and 9110 comes from the bare name that is not found.
    setPKCS11ModuleDir("Z:" + dir_.path() + "\\");
    buildPKCS11ModuleList();
    faults_.fail("C_Initialize", CKR_GENERAL_ERROR, 1, 1);
    EXPECT_EQ(openSession(), 9110);
    EXPECT_EQ(faults_.loads(), 1);

    char path[4096];
    const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    // A value too long for the buffer would be written back damaged at the end, so the test stops
    // before it changes PATH.
    ASSERT_LT(length, sizeof path);
    // Now the bare name is found too: the first load fails, the second succeeds, hence 0 and two
    // loads.
    SetEnvironmentVariableA("PATH", ("Z:" + dir_.path() + ";" + path).c_str());
    faults_.reset();
    faults_.fail("C_Initialize", CKR_GENERAL_ERROR, 1, 1);
    EXPECT_EQ(openSession(), 0);
    EXPECT_EQ(faults_.loads(), 2);
    SetEnvironmentVariableA("PATH", path);
}

TEST_F(TokenSession, PassesOverBrokenModulesButNotOneWithoutACard) {
    file("VELACardPKCS11_V303.dll", "not a library");
    for (const char* name : {"VELACardPKCS11_V302.dll", "VELACardPKCS11.dll"}) {
        std::filesystem::copy_file(rig::Faults::modulePath(), dir_ / name);
    }
    useModule("Z:" + dir_.path() + "\\");

    // The text file is passed over without being counted, V302 fails to initialize, and the last
    // name opens: two loads.
    faults_.fail("C_Initialize", CKR_GENERAL_ERROR, 1, 1);
    EXPECT_EQ(openSession(), 0);
    EXPECT_EQ(faults_.loads(), 2);

    faults_.reset();
    faults_.fail("C_GetFunctionList", CKR_GENERAL_ERROR);
    EXPECT_EQ(openSession(), 9056);
    EXPECT_EQ(faults_.loads(), 1);

    faults_.reset();
    // A module that works but has no slot ends the search with 9056 after one load, although
    // another copy follows in the list.
    faults_.settings().slots = 0;
    EXPECT_EQ(openSession(), 9056);
    EXPECT_EQ(faults_.loads(), 1);
}

TEST_F(TokenSession, TheSlotIndexCountsOnlyAmongSeveralTokens) {
    // Index 5 does no harm with a single token but is out of range among two. Index 1 then picks
    // the second, since counting starts at 0.
    setReaderSlotIndex(5);
    EXPECT_EQ(openSession(), 0);
    faults_.settings().slots = 2;
    EXPECT_EQ(openSession(), 9112);

    setReaderSlotIndex(1);
    std::string serial;
    EXPECT_EQ(QXVELA_GetSerialNumber(serial), 0);
    EXPECT_EQ(serial, "SECOND");
    EXPECT_EQ(faults_.last().slotIndex, 1);

    std::vector<std::string> readers;
    int count = 0;
    EXPECT_EQ(QXVELA_GetSlotCount(&readers, count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_THAT(readers, ElementsAre("Reader 0", "Reader 1"));
}

TEST_F(TokenSession, AKeptSessionTellsWhatItLacks) {
    QXXVELA_CONTEXT kept;
    OwnedBlob pem;
    EXPECT_EQ(sign(kept), 9111);
    EXPECT_EQ(QXVELA_GetCachedCert(kept, pem), 9111);
    EXPECT_EQ(QXVELA_SignInitLogin(kept, kRightPin, 0), 9046);
    EXPECT_EQ(QXVELA_SignFinal(kept), 0);

    // A failed SignInit still leaves its mark on the context: later calls answer 5010, not the
    // 9111 of a context never opened.
    faults_.fail("C_FindObjectsInit", CKR_DEVICE_ERROR);
    EXPECT_EQ(QXVELA_SignInit(kept, kRightPin, 0), 9016);
    EXPECT_EQ(sign(kept), 5010);
    EXPECT_EQ(QXVELA_GetCachedCert(kept, pem), 5010);

    faults_.reset();
    EXPECT_EQ(QXVELA_SignInit(kept, kNoPin, kFlagNoLogin), 0);
    EXPECT_EQ(sign(kept), 9063);
    // The login is added to the session opened without one, and both signatures after it share
    // that login.
    EXPECT_EQ(QXVELA_SignInitLogin(kept, kRightPin, 0), 0);
    EXPECT_EQ(sign(kept), 0);
    EXPECT_EQ(sign(kept), 0);
    EXPECT_EQ(faults_.logins(), 1);

    EXPECT_EQ(QXVELA_SignFinal(kept), 0);
    EXPECT_EQ(sign(kept), 9111);
    EXPECT_EQ(faults_.openSessions(), 0);
}

TEST_F(TokenSession, EveryStepOfTheEndRunsWhenTheOneBeforeFails) {
    for (const char* step : {"C_Logout", "C_CloseSession", "C_Finalize"})
        faults_.fail(step, CKR_DEVICE_REMOVED);
    // The signature exists before the closing steps begin, so their failures do not change the
    // result.
    EXPECT_EQ(sign(kRightPin), 0);
    EXPECT_EQ(faults_.calls("C_Logout"), 1);
    EXPECT_EQ(faults_.openSessions(), 0);
}

}  // namespace
}  // namespace vela::test
