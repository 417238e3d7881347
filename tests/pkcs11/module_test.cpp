/*
 * Follows a module through its life: check, load, choice of slot, session and unload. ModuleTest
 * loads a module that can be told to fail at a given call, and asks Windows whether the DLL is
 * still mapped. A failed load or unload must leave no DLL behind, and records that outlive their
 * module must get an error code. The last tests let several records, and then several threads,
 * share the one module of the process.
 */
#include "pkcs11/module.h"

#include <filesystem>
#include <thread>

#include "pkcs11/card_fixture.h"

namespace vela::test {
namespace {

// Takes the array by reference and so returns its full width, fillers included. A comparison thus
// covers the padding too.
template <std::size_t Size>
std::string field(const CK_UTF8CHAR (&bytes)[Size]) {
    return std::string{textOf(ByteView{bytes})};
}

// resize() fills up with NULs: "citizen" at 32 becomes 7 letters and 25 NULs, which is how the
// library is expected to hand out fixed fields.
std::string padded(std::string text, std::size_t size) {
    text.resize(size);
    return text;
}

// Standard values map to the 9000s and unmapped ones to 9999. Codes from 5000 to 5999, and 9112,
// pass unchanged, with 4999 and 6000 marking the edges. A vendor value keeps its 32 bits but is
// read as signed, so 0x80000001 becomes -0x7FFFFFFF.
TEST(ErrorCode, NumbersTheStandardValuesAndPassesCodesOn) {
    const std::pair<CK_RV, int> cases[] = {
        {CKR_OK, 0},
        {CKR_CANCEL, 9001},
        {CKR_FUNCTION_FAILED, 9005},
        {CKR_MECHANISM_INVALID, 9034},
        {CKR_PIN_INCORRECT, 9039},
        {CKR_PIN_LOCKED, 9043},
        {CKR_SESSION_HANDLE_INVALID, 9046},
        {CKR_USER_ALREADY_LOGGED_IN, 9062},
        {CKR_CRYPTOKI_ALREADY_INITIALIZED, 9080},
        {CKR_VENDOR_DEFINED, 9083},
        {CKR_DOMAIN_PARAMS_INVALID, 9999},
        {CKR_FUNCTION_REJECTED, 9999},
        {0x80000001, -0x7FFFFFFF},
        {4999, 9999},
        {5000, 5000},
        {5999, 5999},
        {6000, 9999},
        {9112, 9112},
        {10000, 9999},
    };
    for (const auto& [rv, code] : cases) EXPECT_EQ(QXXP11_ErrorCode("test", rv), code) << rv;
}

class ModuleTest : public testing::Test {
protected:
    // Runs before the members are destroyed, so the card and the faults still exist while the
    // module shuts down. Without a loaded module the call only returns an error, which is ignored
    // here.
    ~ModuleTest() override { QXXP11_Final(&module_); }

    int load() { return QXXP11_MTInit(&module_, path_.c_str()); }
    // GetModuleHandleA takes no reference, so asking does not keep the DLL mapped.
    bool isLoaded() const { return GetModuleHandleA(path_.c_str()) != nullptr; }

    rig::Card card_;
    rig::Faults faults_;
    std::string path_ = rig::Faults::modulePath();
    QXXP11_Module module_;
};

TEST_F(ModuleTest, RefusesFilesThatAreNoModule) {
    for (const char* path : {static_cast<const char*>(nullptr), "", "no-such-module.dll"}) {
        EXPECT_EQ(QXXP11_MTInit(&module_, path), kP11ModuleNotLoadable);
        EXPECT_EQ(QXXP11_CheckLibrary(path), kP11ModuleNotLoadable);
    }
    // A real DLL, but without the PKCS#11 entry points. The load and the check report that with
    // different codes.
    EXPECT_EQ(QXXP11_MTInit(&module_, "version.dll"), kP11NotSupported);
    EXPECT_EQ(QXXP11_CheckLibrary("version.dll"), kP11ArgumentsBad);
}

TEST_F(ModuleTest, ChecksAModuleWithoutRunningIt) {
    EXPECT_EQ(QXXP11_CheckLibrary(path_.c_str()), kOk);
    // The DLL's own code has not run, and the check has left nothing mapped.
    EXPECT_EQ(faults_.loads(), 0);
    EXPECT_FALSE(isLoaded());
    ASSERT_EQ(load(), kOk);
    EXPECT_EQ(faults_.loads(), 1);
}

TEST_F(ModuleTest, TheCheckLooksForTheModulesOwnDllsWhereTheLoadDoes) {
    const rig::TempDir folder;
    std::filesystem::copy(VELA_PLUGIN_DLL, folder / "plugin.dll");
    const std::string path = "Z:" + folder / "plugin.dll";
    // plugin.dll needs helper.dll, which is not in the folder yet.
    EXPECT_EQ(QXXP11_CheckLibrary(path.c_str()), kP11ModuleNotLoadable);
    EXPECT_EQ(QXXP11_MTInit(&module_, path.c_str()), kP11ModuleNotLoadable);

    std::filesystem::copy(VELA_HELPER_DLL, folder / "helper.dll");
    EXPECT_EQ(QXXP11_CheckLibrary(path.c_str()), kOk);
    // The DLL now loads and fails only at a later step, which shows that check and load searched
    // the same folder.
    EXPECT_EQ(QXXP11_MTInit(&module_, path.c_str()), kP11FunctionFailed);
}

TEST_F(ModuleTest, AFailedLoadLeavesNothingBehind) {
    // A failure at call 1 or 2 comes before there is anything to finalise. From call 3 on the
    // module is initialised, so the load has to undo that with exactly one C_Finalize.
    const struct {
        int failingCall;
        int result;
        int finalisations;
    } cases[] = {{1, kP11FunctionFailed, 0},
                 {2, kP11DeviceError, 0},
                 {3, kP11DeviceError, 1},
                 {4, kP11DeviceError, 1}};
    for (const auto& [failingCall, result, finalisations] : cases) {
        SCOPED_TRACE(failingCall);
        faults_.reset();
        faults_.failCall(failingCall, CKR_DEVICE_ERROR);
        EXPECT_EQ(load(), result);
        EXPECT_EQ(faults_.calls("C_Finalize"), finalisations);
        EXPECT_FALSE(isLoaded());
    }
    faults_.reset();
    faults_.settings().slots = 0;
    EXPECT_EQ(load(), kP11TokenNotPresent);
    EXPECT_FALSE(faults_.isInitialised());

    QXXP11_Session session;
    CK_TOKEN_INFO token;
    // The records are unusable after the failed load, and each call must say so. SetCurrentSlot
    // differs in that it finds even slot 0 out of range.
    EXPECT_EQ(QXXP11_SessionOpen(&module_, &session), kP11NoModule);
    EXPECT_EQ(QXXP11_Login(&session, rig::Card::kPin), kP11NoModule);
    EXPECT_EQ(QXXP11_GetTokenInfo(&module_, &token), kP11NoModule);
    EXPECT_EQ(QXXP11_SetCurrentSlot(&module_, 0), kP11SlotOutOfRange);
    EXPECT_EQ(QXXP11_Final(&module_), kP11NoModule);
}

TEST_F(ModuleTest, UnloadsEvenWhenFinalisingFailsAndASessionRecordRemains) {
    QXXP11_Session session;
    ASSERT_EQ(load(), kOk);
    ASSERT_EQ(QXXP11_SessionOpen(&module_, &session), kOk);
    faults_.pullCardAt(1);
    // The error is reported, but the DLL is unloaded all the same. A second call therefore finds
    // no module.
    EXPECT_EQ(QXXP11_Final(&module_), kP11DeviceRemoved);
    EXPECT_FALSE(isLoaded());
    EXPECT_EQ(QXXP11_Final(&module_), kP11NoModule);
    // The session record has outlived the DLL, so the answer must come without a call into it.
    EXPECT_EQ(QXXP11_Logout(&session), kP11NotInitialised);
}

TEST_F(ModuleTest, WorksWithSoftHsmItself) {
    // Loads SoftHSM directly, without the layer that injects faults.
    ASSERT_EQ(QXXP11_MTInit(&module_, rig::Card::modulePath().c_str()), kOk);
    CK_TOKEN_INFO token;
    ASSERT_EQ(QXXP11_GetTokenInfo(&module_, &token), kOk);
    EXPECT_EQ(field(token.label), padded("citizen", 32));
}

TEST_F(ModuleTest, DescribesTheSlotsAndUsesTheChosenOne) {
    faults_.settings().slots = 2;
    faults_.settings().serialNumber.fill('7');
    ASSERT_EQ(load(), kOk);

    CK_TOKEN_INFO token;
    ASSERT_EQ(QXXP11_GetTokenInfo(&module_, &token), kOk);
    EXPECT_EQ(field(token.serialNumber), std::string(16, '7'));
    EXPECT_EQ(field(token.utcTime), padded("202003241", 16));

    EXPECT_EQ(QXXP11_SetCurrentSlot(&module_, 1), kOk);
    // Slots count from 0, so 2 is one too far. The refusal keeps slot 1 chosen, as the serial
    // number below shows.
    EXPECT_EQ(QXXP11_SetCurrentSlot(&module_, 2), kP11SlotOutOfRange);
    ASSERT_EQ(QXXP11_GetTokenInfo(&module_, &token), kOk);
    EXPECT_EQ(field(token.serialNumber), padded("SECOND", 16));
    QXXP11_Session session;
    EXPECT_EQ(QXXP11_SessionOpen(&module_, &session), kOk);
    EXPECT_EQ(faults_.last().slotIndex, 1);

    std::vector<CK_SLOT_INFO> slots;
    // Failing at the first slot leaves its entry blank and the list valid, whereas failing at the
    // second becomes the result of the whole call.
    faults_.failCall(1, CKR_DEVICE_ERROR);
    ASSERT_EQ(QXXP11_GetSlotInfo(&module_, &slots), kOk);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(field(slots[0].slotDescription), padded("", 64));
    EXPECT_EQ(field(slots[1].slotDescription), padded("Reader 1", 64));
    faults_.failCall(2, CKR_DEVICE_ERROR);
    EXPECT_EQ(QXXP11_GetSlotInfo(&module_, &slots), kP11DeviceError);
}

TEST_F(ModuleTest, ASessionThatAnotherRecordEndedCannotReachItsSuccessor) {
    // An optional, so that the old record can be destroyed in mid-test.
    std::optional<Connection> kept{std::in_place};
    { const Connection oneCall; }
    // The short connection above shut the module down for the whole process, and with it this
    // session.
    EXPECT_EQ(QXXP11_GetSessionInfo(&kept->session, nullptr), kP11NotInitialised);

    Connection later;
    // A precondition: only with equal handles does the test show that the library tells sessions
    // apart by more than their number.
    ASSERT_EQ(later.session.handle, kept->session.handle) << "the module is expected to number anew";
    ASSERT_EQ(QXXP11_Login(&later.session, rig::Card::kPin), kOk);
    EXPECT_EQ(QXXP11_Logout(&kept->session), kP11NotInitialised);
    // The clean-up of the old record must not touch the new session either, hence the login check
    // after it.
    kept.reset();

    bool loggedIn = false;
    EXPECT_EQ(QXXP11_GetSessionInfo(&later.session, &loggedIn), kOk);
    EXPECT_TRUE(loggedIn);
}

TEST_F(ModuleTest, ThreadsWithRecordsOfTheirOwnNeverMeetInsideTheModule) {
    const auto work = [&] {
        for (int round = 0; round < 4; ++round) {
            QXXP11_Module module;
            QXXP11_Session session;
            EXPECT_EQ(QXXP11_CheckLibrary(path_.c_str()), kOk);
            EXPECT_EQ(QXXP11_MTInit(&module, path_.c_str()), kOk);
            // These results go unchecked, since another thread may finalise the shared module
            // between any two calls.
            QXXP11_SessionOpen(&module, &session);
            QXXP11_Login(&session, rig::Card::kPin);
            QXXP11_SessionClose(&session);
            QXXP11_Final(&module);
        }
    };
    { const std::jthread threads[] = {std::jthread{work}, std::jthread{work}, std::jthread{work}}; }
    // The threads were joined at the end of the block above, so the counts are final.
    EXPECT_EQ(faults_.overlaps(), 0);
    EXPECT_FALSE(faults_.isInitialised());
    EXPECT_FALSE(isLoaded());
}

}  // namespace
}  // namespace vela::test
