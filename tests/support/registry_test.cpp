/*
 * Creates a key path under the current user, writes a number and a text, and reads them back
 * through a second handle opened for reading.
 */
#include "support/registry.h"

#include <gtest/gtest.h>

namespace vela {
namespace {

TEST(UtilRegistry, CreatesAPathAndKeepsValues) {
    // An earlier run may have left the path, and then the first open below would find it.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VelaTest");
    const char path[] = "Software\\VelaTest\\Inner";
    EXPECT_EQ(utilRegOpenKeyPath(HKEY_CURRENT_USER, path, 1), nullptr);
    // A trailing backslash is refused.
    EXPECT_EQ(utilRegOpenKeyPath(HKEY_CURRENT_USER, "Software\\", 1), nullptr);

    HKEY key = utilRegOpenKeyPath(HKEY_CURRENT_USER, path, 0);
    // The 7 counts the terminator after six letters.
    ASSERT_TRUE(utilRegWriteDword(key, "number", 42) && utilRegWriteString(key, "text", "abcdef", 7));
    utilRegCloseKey(&key);
    EXPECT_EQ(key, nullptr);

    key = utilRegOpenKeyPath(HKEY_CURRENT_USER, path, 1);
    DWORD number = 0;
    EXPECT_TRUE(utilRegReadDword(key, "number", &number) && number == 42);
    EXPECT_FALSE(utilRegReadDword(key, "missing", &number));
    EXPECT_FALSE(utilRegWriteDword(key, "number", 1));

    char text[16] = "";
    // Room for three bytes gives a cut text and still succeeds. The terminator that the comparison
    // needs comes from the zeroed array.
    DWORD size = 3;
    EXPECT_TRUE(utilRegReadString(key, "text", text, &size) && size == 3);
    EXPECT_STREQ(text, "abc");
    size = sizeof text;
    EXPECT_TRUE(utilRegReadString(key, "text", text, &size) && size == 7);
    EXPECT_STREQ(text, "abcdef");
    utilRegCloseKey(&key);
}

}  // namespace
}  // namespace vela
