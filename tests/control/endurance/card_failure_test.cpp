// Each Cryptoki call of an operation fails in turn.

#include <functional>

#include "control/methods/filing.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

constexpr std::uint32_t kDeviceRemoved = 0x32;

class CardFailure : public Methods {
protected:
    /// `operation` gives what it has made, which is the same every time; or `untouched` when it fails.
    void failEachCall(const std::function<std::string()>& operation, const std::string& untouched = "") {
        pc.faults.reset();
        // The run without faults gives both the right answer and the number of calls to go
        // through, so the operation must make the same calls each time.
        const std::string correct = operation();
        const int calls = pc.faults.calls();
        ASSERT_EQ(page.lastError(), 0);

        int refusals = 0;
        for (int nth = 1; nth <= calls; ++nth) {
            // A call that fails alone lets the operation go on and perhaps recover, while a
            // lasting failure also hits its cleanup.
            for (const int times : {rig::Faults::kForever, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "call " << nth << (times == 1 ? " alone" : " and the rest"));
                pc.faults.reset();
                pc.faults.failCall(nth, kDeviceRemoved, times);
                const std::string made = operation();
                const bool refused = page.lastError() != 0;
                refusals += refused;
                // There is no third outcome: an error with nothing made, or success with the full
                // result.
                EXPECT_EQ(made, refused ? untouched : correct);
                EXPECT_LE(pc.faults.logins(), 1);
                EXPECT_EQ(pc.faults.openSessions(), 0);
                EXPECT_FALSE(pc.faults.isInitialised());
            }
            // A failure must not spoil the next operation on the same control.
            pc.faults.reset();
            EXPECT_EQ(operation(), correct) << "after call " << nth;
        }
        // Each call is tried twice, so with 10 calls at least 11 of the 20 runs must report an
        // error. Without this, faults that never took effect would pass.
        EXPECT_GT(refusals, calls);
    }
};

TEST_F(CardFailure, DataSigning) {
    const auto sign = [&] { return page.call("VELA_SignData", kPin, "owed: 100", "UTF8", 0, 4).text(); };
    ASSERT_EQ(verified(sign()), "owed: 100");
    failEachCall(sign);
}

TEST_F(CardFailure, XmlSigning) {
    const std::string in = file("in.xml", Template{}.text());
    const auto sign = [&] {
        // Written afresh before each signing, so that a refused one can be seen to leave the old
        // file alone.
        const std::string out = file("out.xml", "the old file");
        page.call("VELA_XMLSignTemplateFile2File", kPin, in, out, "sig", 0);
        return rig::readFile(out);
    };
    ASSERT_TRUE(xmlsecAccepts(sign()));
    failEachCall(sign, "the old file");
}

TEST_F(CardFailure, Decryption) {
    const std::string envelope = envelopeOf("for the holder");
    const auto decrypt = [&] { return page.call("VELA_DecryptEx", kPin, envelope, 0, 0).text(); };
    ASSERT_EQ(decrypt(), "for the holder");
    failEachCall(decrypt);
}

}  // namespace
}  // namespace vela::test
