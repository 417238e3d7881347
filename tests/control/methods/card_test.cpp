/*
 * Calls the card methods the way a page does and compares their values, the last error and the
 * number of calls that reached the token. Results that carry no code of their own, such as a list
 * or a text, are told from failures through the last error. The PIN tests rely on a wrong-PIN
 * count that lasts from one call to the next, and the last test puts a helper library in different
 * places to see which copies are used.
 */
#include <filesystem>

#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

using CardQueries = Methods;

TEST_F(CardQueries, ListCertificatesByKeyUsage) {
    const auto all = page.call("VELA_EnumCerts", 0).texts();
    ASSERT_THAT(all, UnorderedElementsAre(pem("rsa"), pem("rsa-enc")));
    // The order of the certificates is not promised, so either sequence is accepted.
    EXPECT_THAT(page.text("VELA_EnumCertsToString", 0), testing::AnyOf(all[0] + all[1], all[1] + all[0]));
    EXPECT_THAT(page.call("VELA_EnumCerts", 0x30).texts(), ElementsAre(pem("rsa-enc")));

    EXPECT_THAT(page.call("VELA_EnumCerts", 0x04).texts(), ElementsAre());
    // Finding no certificate is a success: S_OK, a null string and last error 0, so a caller has
    // to expect the null.
    BSTR none = nullptr;
    EXPECT_EQ(page->VELA_EnumCertsToString(0x04, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(page.lastError(), 0);
    EXPECT_EQ(pc.faults.logins(), 0);
}

TEST_F(CardQueries, TellWhetherACardIsThere) {
    // The token pads its serial number with blanks, which the method cuts off: "TP07  " becomes
    // "TP07".
    pc.faults.settings().serialNumber = {'T', 'P', '0', '7', ' ', ' '};
    EXPECT_EQ(page.text("VELA_GetSerialNumber"), "TP07");
    EXPECT_EQ(page.call("VELA_DetectCard", 0).number(), 0);

    pc.faults.settings().slots = 0;
    EXPECT_EQ(page.call("VELA_DetectCard", 0).number(), 9056);
    EXPECT_EQ(page.code("VELA_GetSlotCount"), 9056);
    // Methods that return a list or a text give an empty value here, and the code has to be asked
    // for afterwards.
    EXPECT_TRUE(page.call("VELA_EnumCerts", 0).isNothing());
    EXPECT_EQ(page.call("VELA_GetSerialNumber").text(), "");
    EXPECT_EQ(page.lastError(), 9056);
}

TEST_F(CardQueries, CountWrongPinsUntilTheCardLocks) {
    // The right PIN sets the count back from 1 to 0. Three wrong ones in a row then lock the card,
    // so the right PIN gives 9043 and the count stays at 3.
    const struct {
        const char* pin;
        int code;
        int count;
    } tries[] = {{"0000", 9039, 1}, {kPin, 0, 0},      {"0000", 9039, 1},
                 {"1111", 9039, 2}, {"2222", 9039, 3}, {kPin, 9043, 3}};
    for (const auto& [pin, code, count] : tries) {
        // This clears the number of logins, so each round expects exactly one, but not the card's
        // count of wrong PINs.
        pc.faults.reset();
        EXPECT_EQ(page.call("VELA_VerifyPIN", pin, 0).number(), code);
        EXPECT_EQ(page.call("VELA_GetErrorPINCount").number(), count);
        EXPECT_EQ(pc.faults.logins(), 1);
    }
}

TEST_F(CardQueries, TheCardJudgesAPinWhileASessionIsLoggedIn) {
    // A session that is already logged in must not make a wrong PIN look right.
    ASSERT_EQ(page.code("VELA_SignInit", kPin, 0), 0);
    EXPECT_EQ(page.code("VELA_VerifyPIN", "00000000", 0), 9039);
}

TEST_F(CardQueries, APinThatDoesNotConvertExactlyNeverReachesTheCard) {
    const std::string xml = "<a/>";
    // The first has a character Big5 lacks, the second one that a best-fit conversion could turn
    // into a plain 2, and the third a NUL that would cut it to "1234". The length 9 keeps that NUL
    // in the string.
    for (const rig::Value& pin :
         {rig::Value{"1234567签"}, rig::Value{"1234567²"}, rig::Value{std::string("1234\0005678", 9)}}) {
        EXPECT_EQ(page.code("VELA_VerifyPIN", pin, 0), 5002);
        EXPECT_EQ(page.code("VELA_SignInit", pin, 0), 5002);
        EXPECT_EQ(page.code("VELA_SignInitLogin", pin, 0), 5002);
        EXPECT_EQ(page.code("VELA_SignData", pin, "text", "UTF8", 0), 5002);
        EXPECT_EQ(page.code("VELA_DecryptEx", pin, "QUJD", 0, 0), 5002);
        EXPECT_EQ(page.code("VELA_RSADecrypt", "QUJD", pin, 0), 5002);
        EXPECT_EQ(page.code("VELA_XMLSignTemplate", pin, xml, "id", 0), 5002);
    }
    // Each refusal comes before any call to the token, so none of them uses up a try.
    EXPECT_EQ(pc.faults.calls(), 0);
}

/// Puts the card-reading library at `path` for the length of the scope.
struct Installed {
    explicit Installed(std::filesystem::path place) : path(std::move(place)) {
        std::filesystem::create_directories(path.parent_path());
        CopyFileA(VELA_CARD_READING_DLL, path.string().c_str(), FALSE);
    }
    // Windows does not delete a library that is still loaded, so the method has to have released
    // it by now.
    ~Installed() { std::filesystem::remove(path); }

    std::filesystem::path path;
};

TEST_F(CardQueries, TheRecordComesFromTheCardReadingLibrary) {
    const auto code = [&](const char* reader, const char* pin) {
        return page.code("VELA_GetAttributeCert", reader, pin, 0);
    };
    {
        // A download may plant one in the current directory.
        const Installed planted{dir / "MOLVAKDLL.dll"};
        // The current directory belongs to the whole process, so it is put back before the later
        // cases run.
        const auto before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        EXPECT_EQ(code("reader", kPin), 5001);
        std::filesystem::current_path(before);
    }
    for (const char* path :
         {R"(C:\windows\Downloaded Program Files\MOLVAKDLL1002.dll)", R"(C:\windows\MOLVAKDLL.dll)"}) {
        // The copy is removed at the end of each round, so the second place is tried with the
        // first one empty.
        const Installed library{path};
        EXPECT_EQ(page.text("VELA_GetAttributeCert", "簽署", kPin, 0),
                  toBase64(kBig5Bytes + std::string{"|0001|3000"}));
        // The library's own status comes back unchanged, unlike the 5001 and 5002 given for the
        // other bad input.
        EXPECT_EQ(code("reader", "0000"), 0x63C2);
        EXPECT_EQ(code("too long", kPin), 5001);
        EXPECT_EQ(code("negative", kPin), 5001);
        EXPECT_EQ(code("", kPin), 5002);
        EXPECT_EQ(code("reader", ""), 5002);
        EXPECT_EQ(code("reader", "1234567²"), 5002);
        EXPECT_EQ(GetModuleHandleA(path), nullptr);
    }
}

}  // namespace
}  // namespace vela::test
