/*
 * Covers small helpers that report through codes, pointers and printed text: the exception guard,
 * the C string functions and the nested timers. The timers share one root for the whole process,
 * so their tests compare changes in it or check that it is left without open steps.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/bytes.h"
#include "support/c_string.h"
#include "support/guard.h"
#include "support/heap.h"
#include "support/timing_log.h"

namespace vela {
namespace {

TEST(Guard, TurnsExceptionsIntoCodes) {
    EXPECT_EQ(guarded([]() -> int { throw std::bad_alloc{}; }), kOutOfMemory);
    // 0x80000000 is one more than the largest int, so the conversion throws and the guard reports
    // it like a lack of memory.
    EXPECT_EQ(guarded([] { return toInt(0x80000000U); }), kOutOfMemory);
    EXPECT_EQ(guarded([]() -> int { throw 1; }), kCallFailed);
}

TEST(UtilStrings, CompareAsSignedCharsAndStopAtTheEnd) {
    // As a signed char 0x80 is -128, and -128 - 1 gives -129. The string compare stops at the zero
    // before it and finds no difference.
    EXPECT_EQ(utilMemCompare("a\0\x80", "a\0\x01", 3), -129);
    EXPECT_EQ(utilStrNCompare("a\0\x80", "a\0\x01", 3), 0);
    EXPECT_EQ(utilStrNCompare("abc", "a", 100), 'b');
    EXPECT_EQ(utilStrNCompare("abc", "abd", 2), 0);
    // A null first text gives -1 even when the second is null too.
    EXPECT_EQ(utilStrNCompare(nullptr, nullptr, 1), -1);
    EXPECT_EQ(utilStrNCompare("a", nullptr, 1), 1);
    EXPECT_EQ(utilStrLen(nullptr), -1);
}

TEST(UtilStrings, CopyTerminatesOnlyWhenThereIsRoom) {
    char text[8] = "xxxxxxx";
    // A count of 3 leaves no room for the terminator, so the old "xxxx" stays. The result points
    // just after the copied letters.
    EXPECT_EQ(utilStrNCopy(text, "abc", 3), text + 3);
    EXPECT_STREQ(text, "abcxxxx");
    EXPECT_EQ(utilStrNCopy(text, "abc", 4), text + 3);
    utilStrCat(text, "de");
    // Cuts "abcde" to "abcd".
    utilMemZero(text + 4, 1);

    char* copy = utilStrDup(text);
    EXPECT_STREQ(copy, "abcd");
    utilFree(&copy);
    EXPECT_EQ(copy, nullptr);
    utilFree(&copy);
}

TEST(TimingLog, PrintsNestedStepsAndSurvivesAParentThatEndsFirst) {
    testing::internal::CaptureStdout();
    UtilTimer* outer = utilTimerStart("outer");
    UtilTimer* first = utilTimerStartNested("first");
    UtilTimer* second = utilTimerStartAfter("second", first);
    // Moving the start back gives the step a duration without a wait.
    first->start -= 1000;
    utilTimerMark(first);
    first->pathMark -= 1000;
    utilTimerAddFirstPath(first);
    // This index is one past the last path and must add nothing: a single path line is expected.
    utilTimerAddPath(first, kTimerPathCount);
    utilTimerEndWith(first, "note", 3);
    utilTimerEnd(outer);
    // This step ends after the outer one, and its line must still be printed with its own indent.
    utilTimerEnd(second);
    const std::string printed =
        std::regex_replace(testing::internal::GetCapturedStdout(), std::regex{R"(-?\d+)"}, "#");

    EXPECT_EQ(printed,
              "outer starts at #\n\tfirst starts at #\n\tsecond starts at #\n"
              "\tfirst ends (note/#) at #\tEst: #\n\t  ==Callback path #: #\n"
              "outer ends at #\tUC: #\tEst: #\n\tsecond ends at #\tEst: #\n");
    EXPECT_EQ(utilTimerRoot()->next, nullptr);
}

TEST(TimingLog, NestsAFirstStepUnderTheRoot) {
    testing::internal::CaptureStdout();
    UtilTimer* step = utilTimerStartNested("step");
    EXPECT_EQ(step->parent, utilTimerRoot());
    // The root keeps totals from earlier steps in the process, so the difference is what counts.
    const int before = utilTimerRoot()->childrenTotal;
    step->start -= 1000;
    utilTimerEnd(step);
    EXPECT_GE(utilTimerRoot()->childrenTotal - before, 1000);
    EXPECT_EQ(std::regex_replace(testing::internal::GetCapturedStdout(), std::regex{R"(-?\d+)"}, "#"),
              "\tstep starts at #\n\tstep ends at #\tEst: #\n");
}

}  // namespace
}  // namespace vela
