/*
 * Calls each method of the control with unsuitable arguments, then checks that the heap is intact
 * and that a normal signature still works. The first passes use garbage alone, and later ones mix
 * it at random with sound texts. All calls share one control, so call() resets the card and the
 * code page around each of them.
 */
#include <climits>
#include <filesystem>
#include <random>

#include "control/methods/filing.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using namespace std::literals;
using rig::Value;

constexpr int kMixesOfAMethod = 25;

class HostileArguments : public Methods {
protected:
    // Some of the texts are taken for the names of files to write.
    HostileArguments() { std::filesystem::current_path(dir.path()); }
    // Leaves the folder before the base class removes it, as Windows does not delete a current
    // folder.
    ~HostileArguments() override { std::filesystem::current_path(startedIn_); }

    /// A COM failure throws.
    template <class PickText, class PickNumber>
    void call(const rig::Method& method, PickText text, PickNumber number) {
        std::vector<Value> arguments;
        for (const VARTYPE type : method.parameters)
            arguments.push_back(type == VT_BSTR ? text() : Value{number()});
        pc.faults.reset();
        // Wrong PINs among the texts would otherwise use up the tries and block the card for later
        // calls.
        pc.faults.settings().pinTriesLeft = rig::CardSettings::kPinTries;
        page.invoke(method.id, arguments);
        EXPECT_LE(pc.faults.logins(), 1) << method.id;
        // The method just called may have been SetCodePage itself.
        page.call("SetCodePage", 950);
    }

    const std::vector<Value> garbage{nullptr,
                                     "",
                                     "%s%n%x\r\n<![CDATA[",
                                     std::wstring_view{L"a\0b"sv},
                                     L"\xD800\xFFFF\x202E",
                                     "-----BEGIN CERTIFICATE-----\nMIIB////\n-----END CERTIFICATE-----",
                                     std::string(300'000, 'A')};
    // Used with the same index as the garbage, so both lists need the same length, here seven.
    const std::vector<int> numbers{0, -1, INT_MIN, INT_MAX, 0x20, 0x1000, 0x01000002};

private:
    const std::filesystem::path startedIn_ = std::filesystem::current_path();
};

TEST_F(HostileArguments, NoMethodCrashesAndTheControlWorksAfterwards) {
    // Sound texts among the garbage take a call past its first check.
    std::vector<Value> texts{kPin,  pem("rsa"),         Template{}.text(),
                             "sig", envelopeOf("text"), std::string(32, '0')};
    for (const Value& text : garbage) texts.push_back(text);
    // The fixed seed repeats the same mixes in each run.
    std::minstd_rand random{1};
    const auto anyOf = [&](const auto& choices) {
        return [&] { return choices[random() % choices.size()]; };
    };

    const auto methods = page.methods();
    ASSERT_EQ(methods.size(), 62U);
    for (const rig::Method& method : methods) {
        for (std::size_t i = 0; i < garbage.size(); ++i)
            call(
                method, [&] { return garbage[i]; }, [&] { return numbers[i]; });
        // A method with a text parameter gets 7 + 25 = 32 calls, one without gets 7.
        if (std::ranges::count(method.parameters, VT_BSTR) == 0) continue;
        for (int i = 0; i < kMixesOfAMethod; ++i) call(method, anyOf(texts), anyOf(numbers));
    }

    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
    // A mixed call may have begun a signing that is still open.
    page.call("VELA_SignFinal", 0);
    EXPECT_EQ(pc.faults.openSessions(), 0);
    EXPECT_EQ(verified(page.text("VELA_SignData", kPin, "still here", "UTF8", 0, 4)), "still here");
}

}  // namespace
}  // namespace vela::test
