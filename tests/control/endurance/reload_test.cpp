#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "control/endurance/footprint.h"
#include "control/methods/filing.h"
#include "control/methods/helpers.h"
#include "support/library.h"

namespace vela::test {
namespace {

// A process has 1,088 thread-local storage slots; a DLL that kept one a load would end the host long before
// this.
const int kCycles = repeats(700, 2000);

/// Counts the failed expectations of a long run, and reports the first, which says the most.
class FirstFailure {
public:
    explicit FirstFailure(const rig::Workstation& pc) : pc_{pc} {}

    void expect(bool holds, const char* what) {
        if (!holds && ++count == 1) ADD_FAILURE() << what << " failed first, in cycle " << pc_.faults.loads();
    }

    int count = 0;

private:
    const rig::Workstation& pc_;
};

/// Runs three cycles to warm up, then `cycles` more, each of which must load the control once, and expects
/// the process to be as it was after the warm-up.
void expectCyclesLeaveNothing(const rig::Workstation& pc, const FirstFailure& failures, int cycles,
                              const std::function<void()>& cycle, const std::string& what) {
    constexpr int kWarmUp = 3;
    for (int warmUp = 0; warmUp < kWarmUp; ++warmUp) cycle();
    const Footprint before = footprint();
    for (int i = 0; i < cycles && failures.count == 0; ++i) cycle();
    EXPECT_EQ(failures.count, 0);
    EXPECT_EQ(pc.faults.loads(), cycles + kWarmUp);

    const Footprint after = footprint();
    EXPECT_EQ(after, before);
    printGrowth((std::to_string(cycles) + " cycles" + what).c_str(), before, after);
}

// Were OpenSSL's exit handler left on the process's list, this program would also crash as it ends.
TEST(Reload, EachLoadAndEachSignatureLeaveTheProcessAsItWas) {
    stopCachingStrings();
    rig::Workstation pc;
    const std::string cert = rig::readFile(pki("rsa-enc.pem"));
    const std::string filing = Template{}.text();
    FirstFailure failures{pc};
    const auto cycle = [&] {
        {
            const Library bare{LoadLibraryW(rig::controlPath().c_str())};
            failures.expect(bare != nullptr, "LoadLibrary");
        }
        {
            rig::Page page;
            failures.expect(page.code("VELA_SignData", kPin, "text", "UTF8", 0x400, 4) == 0, "VELA_SignData");
            failures.expect(page.code("VELA_EncryptByCert", cert, "text", 2) == 0, "VELA_EncryptByCert");
            failures.expect(page.code("VELA_XMLCalcTemplateDigest", filing, "sig") == 0,
                            "VELA_XMLCalcTemplateDigest");
        }
        failures.expect(!rig::controlIsLoaded(), "FreeLibrary");
    };
    expectCyclesLeaveNothing(pc, failures, kCycles, cycle, "");
}

/// A thread of the host that lives through the whole test and runs one job at a time, as a browser's tab
/// does.
class Worker {
public:
    ~Worker() {
        run({});
        thread_.join();
    }

    /// Runs the job on the worker, and returns at its end. An empty job ends the worker.
    void run(std::function<void()> job) {
        std::unique_lock lock{mutex_};
        job_ = std::move(job);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !pending_; });
    }

private:
    void serve() {
        for (bool more = true; more;) {
            std::unique_lock lock{mutex_};
            changed_.wait(lock, [&] { return pending_; });
            more = static_cast<bool>(job_);
            if (more) job_();
            pending_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;
    std::thread thread_{[this] { serve(); }};
};

// The thread that called in is alive when another frees the DLL, so the DLL never hears that it leaves.
TEST(Reload, AThreadThatCalledInAndOutlivesEachUnloadKeepsNothingOfIt) {
    stopCachingStrings();
    rig::Workstation pc;
    Worker worker;
    FirstFailure failures{pc};
    const auto cycle = [&] {
        {
            const Library held{LoadLibraryW(rig::controlPath().c_str())};
            failures.expect(held != nullptr, "LoadLibrary");
            worker.run([&] {
                rig::Page page;
                failures.expect(page.code("VELA_SignData", kPin, "text", "UTF8", 0x400, 4) == 0,
                                "VELA_SignData");
            });
            failures.expect(rig::controlIsLoaded(), "the main thread's hold");
        }
        failures.expect(!rig::controlIsLoaded(), "FreeLibrary");
    };
    expectCyclesLeaveNothing(pc, failures, repeats(200, 1000), cycle, " with a worker");
}

// Two threads of the host build one static of a DLL at once, so that one waits on the runtime's guard, whose
// locks the thread library makes at that first wait.
TEST(Reload, TwoThreadsThatBuildOneStaticAtOnceLeaveTheProcessAsItWas) {
    const std::wstring path = rig::widen(VELA_RACE_MODULE_DLL);
    int failures = 0;
    const auto cycle = [&] {
        {
            const Library racing{LoadLibraryW(path.c_str())};
            const auto builtOnce = findExport<int (*)()>(racing.get(), "builtOnce");
            if (!builtOnce) {
                ++failures;
                return;
            }
            int built = 0;
            {
                const SystemThread other{[&] { built = builtOnce(); }};
                failures += builtOnce() != 1;
            }
            failures += built != 1;
        }
        // Only a fresh load builds the static again.
        failures += GetModuleHandleW(path.c_str()) != nullptr;
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) cycle();
    const Footprint before = footprint();
    const int cycles = repeats(20, 100);
    for (int i = 0; i < cycles; ++i) cycle();
    const Footprint after = footprint();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(after, before);
    printGrowth((std::to_string(cycles) + " cycles of two threads that build one static").c_str(), before,
                after);
}

}  // namespace
}  // namespace vela::test
