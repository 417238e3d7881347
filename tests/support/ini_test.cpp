/*
 * Runs one lookup of Key in section Log over a table of small texts, and checks the result code
 * together with what is left in the buffer.
 */
#include "support/ini.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "support/result.h"

namespace vela {
namespace {

TEST(Ini, ReadsOneValue) {
    // Names match in any case, but a space before "=" spoils the key. In the case with Long, 20
    // characters fill the 21-byte buffer, and the "[piece]" after them counts as a new section.
    const struct {
        const char* text;
        int result;
        const char* value;
    } cases[] = {
        {"[Log]\nKey=5\n", kOk, "5"},
        {"[other]\nKey=1\n [ log ] \r\n;Key=2\r\n  kEY= a b \r\n", kOk, " a b "},
        {"[Log]\nKey= \" a \"b \" c", kOk, " a \"b "},
        {"[Log]\nKey='a'", kOk, "a"},
        {"[Log]\nKey=\"a'", kOk, "\"a'"},
        {"[Log]\nKey =5\nKeys=5\n", kProfileNoKey, ""},
        {"[Log]\n[Next]\nKey=5\n", kProfileNoKey, ""},
        {"[Log]\nLong=456789012345678[piece]\nKey=5\n", kProfileNoKey, ""},
        {"[Logs]\n[]\nKey=5\n", kProfileNoSection, "before"},
    };
    const rig::TempDir dir;
    const std::string path = dir / "test.ini";
    char value[21] = "";
    EXPECT_EQ(profileGetString("Log", "Key", value, sizeof value, path.c_str()), kProfileNoFile);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        rig::writeFile(path, test.text);
        // The filler shows that a missing section leaves the buffer alone, while a missing key
        // empties it.
        char buffer[21] = "before";
        EXPECT_EQ(profileGetString("Log", "Key", buffer, sizeof buffer, path.c_str()), test.result);
        EXPECT_STREQ(buffer, test.value);
    }
}

}  // namespace
}  // namespace vela
