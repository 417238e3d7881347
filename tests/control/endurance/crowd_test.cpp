// Several processes, and several threads, with one card.

#include <atomic>
#include <future>

#include "control/methods/filing.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

constexpr int kProcesses = 4;
constexpr int kSignatures = 4;
constexpr char kFolderVariable[] = "VELA_SIGNATURE_FOLDER";

using Crowd = Methods;

// What each of the processes does. It has its parent's card.
TEST(Signer, DISABLED_SignsItsOwnNames) {
    rig::Page page;
    for (int i = 0; i < kSignatures; ++i) {
        // The process number keeps the names of the four apart. The name is also the text that is
        // signed, so the parent can check each file against its own name.
        const std::string name = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
        rig::writeFile(std::getenv(kFolderVariable) + ("/" + name),
                       page.text("VELA_SignData", kPin, name, "UTF8", 0x400, 4));
    }
}

TEST_F(Crowd, FourProcessesSignAtOnce) {
    const rig::TempDir signatures;
    // Must be set before the programs start, as they inherit the environment of that moment.
    SetEnvironmentVariableA(kFolderVariable, signatures.path().c_str());
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring command =
        L'"' + std::wstring{program} + L"\" --gtest_also_run_disabled_tests --gtest_filter=Signer.*";

    std::future<int> exits[kProcesses];
    for (auto& status : exits) status = std::async(std::launch::async, rig::runProgram, command);
    for (auto& status : exits) EXPECT_EQ(status.get(), 0);

    int count = 0;
    std::istringstream names{rig::run("ls " + signatures.path()).output};
    for (std::string name; names >> name; ++count)
        EXPECT_EQ(verified(rig::readFile(signatures / name)), name);
    EXPECT_EQ(count, kProcesses * kSignatures);
    // Four processes with four signatures each make 16 files, and each signature logs in exactly
    // once.
    EXPECT_EQ(pc.faults.logins(), count);
}

TEST_F(Crowd, ControlsComeAndGoOnTwoThreadsWhileAThirdSigns) {
    const std::string cert = pem("rsa");
    std::atomic<bool> done{false};
    // Each round makes and destroys a whole control, so its setup and teardown run beside the
    // signing of the main thread.
    const auto comeAndGo = [&] {
        int controls = 0;
        for (; !done; ++controls) {
            rig::Page other;
            EXPECT_EQ(other.code("VELA_EncryptByCert", cert, "text", 2), 0);
            EXPECT_EQ(other.code("VELA_XMLCalcTemplateDigest", Template{}.text(), "sig"), 0);
        }
        return controls;
    };
    std::future<int> others[] = {std::async(std::launch::async, comeAndGo),
                                 std::async(std::launch::async, comeAndGo)};

    std::vector<std::string> signatures, filings;
    for (int i = 0; i < kSignatures; ++i) {
        signatures.push_back(page.call("VELA_SignData", kPin, "text", "UTF8", 0x400, 4).text());
        // From here to VELA_SignFinal one login serves a signature and a filing, while the call
        // above is complete in itself.
        page.call("VELA_SignInit", kPin, 0);
        signatures.push_back(page.call("VELA_SignDataUpdate", "text", "UTF8", 0x400, 4).text());
        filings.push_back(page.call("VELA_XMLSignTemplateUpdate", Template{}.text(), "sig", 0).text());
        page.call("VELA_SignFinal", 0);
    }
    // Must come before the results are fetched, as the two threads loop until they see it.
    done = true;

    // At least two controls on each thread show that they really came and went.
    for (auto& controls : others) EXPECT_GT(controls.get(), 1);
    for (const std::string& signature : signatures) EXPECT_EQ(verified(signature), "text");
    for (const std::string& filing : filings) EXPECT_TRUE(xmlsecAccepts(filing));
}

}  // namespace
}  // namespace vela::test
