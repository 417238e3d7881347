/*
 * Reads temporary files through the input helpers and checks that they give the full content or an
 * error, and that a failed open is turned into a code that tells the reason.
 */
#include "support/input_file.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "rig/host.h"
#include "support/result.h"

namespace vela {
namespace {

FilePtr open(const std::string& path) {
    return FilePtr{platform::openForReading(path.c_str())};
}

TEST(InputFile, GivesAllOfAFileOrFails) {
    const rig::TempDir dir;
    // The ending differs from the filler, so a lost or misplaced last piece shows in the
    // comparison.
    const std::string content = std::string(200000, 'x') + "end";
    rig::writeFile(dir / "file", content);

    std::string pieces;
    EXPECT_EQ(
        readInPieces(open(dir / "file").get(), [&](ByteView piece) { return pieces += textOf(piece), kOk; }),
        kOk);
    EXPECT_EQ(pieces, content);

    Bytes oneMore(content.size() + 1);
    EXPECT_EQ(readExactly(open(dir / "file").get(), oneMore), kCallFailed);

    // The size is 2^32 + 5. Cut to 32 bits it would pass as 5, so the check must come before the
    // narrowing.
    ASSERT_EQ(rig::run("truncate --size 4294967301 " + dir / "huge").status, 0);
    int size = 0;
    EXPECT_EQ(inputSize(open(dir / "huge").get(), size), kOutOfMemory);
}

TEST(InputFile, TellsWhyAPathDoesNotOpen) {
    const rig::TempDir dir;
    const std::pair<std::string, int> cases[] = {
        {dir / "missing", kFileNotFound}, {dir / "missing/file", kBadPath}, {dir.path(), kAccessDenied}};
    for (const auto& [path, code] : cases) {
        ASSERT_EQ(platform::openForReading(path.c_str()), nullptr);
        EXPECT_EQ(fileErrorCode(platform::lastError()), code) << path;
    }
}

}  // namespace
}  // namespace vela
