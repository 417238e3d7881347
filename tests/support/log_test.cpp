/*
 * Takes logging from off to on in a single test, then compares the whole log file with a regular
 * expression built line by line. The steps cannot be reordered: the failed starts must come before
 * the one that succeeds, and the expected lines follow the order of the calls that were written.
 */
#include "support/log.h"

#include <gmock/gmock.h>

#include <regex>

#include "rig/files.h"
#include "rig/host.h"
#include "support/guard.h"
#include "support/ini.h"
#include "support/platform.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "Source";

// The function's name is part of the expected line. The debug message is finer than level 3 and
// must leave no trace.
int signSomething() {
    return guarded([] {
        QX_ERROR("failed %d", 7);
        QX_DEBUG("too fine");
        return kOk;
    });
}

// Logging goes on once and for the life of the process, so this is one story.
TEST(Log, StaysOffUntilALevelIsReadAndThenWritesDatedLines) {
    const rig::TempDir dir;
    const std::string ini = dir / "log.ini";
    EXPECT_EQ(qxlog_init("Test", "no-such-file.ini"), kProfileNoFile);
    // A file name without a level is not enough: the start fails, and the next print is filtered.
    rig::writeFile(ini, "[Test]\nLog File=" + dir / "logs/app.v1.txt\n");
    EXPECT_EQ(qxlog_init("Test", ini.c_str()), kProfileNoKey);
    EXPECT_EQ(qxlog_print(kLogFatal, "off"), kLogFiltered);

    rig::writeFile(ini, rig::readFile(ini) + "Log Level=3\n");
    ASSERT_EQ(qxlog_init("Test", ini.c_str()), kOk);
    EXPECT_EQ(qxlog_init("Test", ini.c_str()), kLogAlreadyOn);
    // A missing folder fails this print alone; logging stays on and works once the folder exists.
    EXPECT_EQ(qxlog_print(kLogFatal, "no folder"), kLogNotWritten);

    ASSERT_EQ(rig::run("mkdir " + dir / "logs").status, 0);
    EXPECT_EQ(qxlog_print(kLogFatal, "%s", "first"), kOk);
    EXPECT_EQ(qxlog_print(kLogInfo, "too fine"), kLogFiltered);
    qxlog_mark_time();
    EXPECT_EQ(qxlog_print_timecost(kLogWarn, "timed"), kOk);
    qxlog_hexdump(kLogWarn, "sig", "\x01\xAB\xFF", 3);
    // Level 0 is written in spite of the filter, and a null buffer is shown as "(null)".
    qxlog_hexdump(0, "none", nullptr, 0);
    signSomething();

    std::string expected;
    const auto expectLine = [&](const char* tag, const char* message) {
        expected += formatText(R"(20\d\d-\d\d-\d\d \d\d:\d\d:\d\d \(\d{6}\) \[%s\] \[%05u-%05u\] %s)", tag,
                               platform::processId(), platform::threadId(), message);
#ifdef _WIN32
        expected += '\r';
#endif
        expected += '\n';
    };
    expectLine("FATAL", "first");
    expectLine("WARN ", R"(timed TimeCost:\d{1,4})");
    expectLine("WARN ", "sig 3 01ABFF");
    expectLine("NONE ", R"(none 0 \(null\))");
#ifdef __cpp_lib_source_location
    expectLine("ERROR", R"(Source \d+ signSomething failed 7)");
#else
    expectLine("ERROR", R"(Source \d+ \w+ failed 7)");
#endif
    // The date goes before the last dot, so "app.v1.txt" keeps its "v1" in front of it. The shell
    // fills in the pattern.
    const std::string written =
        rig::run("cat " + dir / "logs/app.v1_20[0-9][0-9][01][0-9][0-3][0-9].txt").output;
    EXPECT_TRUE(std::regex_match(written, std::regex{expected})) << written;
}

}  // namespace
}  // namespace vela
