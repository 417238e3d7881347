/*
 * Writes real files in a temporary directory and checks the block format byte by byte: a four-byte
 * length or integer, low byte first, then the content. One test writes and reads back through a
 * single handle, so its steps depend on the position that the step before left. The other gives
 * the readers damaged content from a newly written file per call.
 */
#include "support/file.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "support/code_page.h"
#include "support/heap.h"
#include "support/input_file.h"

namespace vela {
namespace {

using namespace std::literals;

class UtilFile : public testing::Test {
protected:
    FilePtr openWith(std::string_view content) {
        rig::writeFile(path_, content);
        return FilePtr{utilFileOpen(name_.c_str(), 1, 1)};
    }

    // `path_` is built from `dir_`, and `name_` from `path_`, so they must be declared in this
    // order.
    rig::TempDir dir_;
    std::string path_ = dir_ / "blocks";
    std::u16string name_ = *toWideExactly(kCodePageUtf8, path_);
};

TEST_F(UtilFile, WritesCountedBlocksAndReadsThemBack) {
    EXPECT_EQ(utilFileOpen(name_.c_str(), 1, 0), nullptr);
    platform::File file = utilFileOpen(name_.c_str(), 0, 0);
    ASSERT_TRUE(utilFileWriteBlock(file, "skip", 4) && utilFileWriteBlock(file, "abc", 3) &&
                utilFileWriteInt(file, -2));
    // Items of 4 + 4, 4 + 3 and 4 bytes make the 19 that the size and the seek below rely on.
    EXPECT_EQ(rig::readFile(path_), "\4\0\0\0skip\3\0\0\0abc\xFE\xFF\xFF\xFF"sv);

    std::uint32_t position = 0;
    EXPECT_TRUE(utilFileSize(file, &position) && position == 19);
    EXPECT_TRUE(utilFileSeek(file, kSeekEnd, -19, &position) && position == 0);
    EXPECT_FALSE(utilFileSeek(file, 0, 0, nullptr));
    int end = -1;
    EXPECT_TRUE(utilFileSkipBlock(file, &end) && utilFileTell(file, &position) && position == 8);

    UtilBlock<std::uint8_t> block;
    int length = 0;
    ASSERT_TRUE(utilFileReadBlock(file, outPtr(block), &length, &end));
    EXPECT_EQ(textOf(block.get(), length), "abc");
    std::int32_t value = 0;
    EXPECT_TRUE(utilFileReadInt(file, &value, &end) && value == -2 && end == 0);
    // A clean end is a success with `end` set to 1 and no block, which tells it from a cut item.
    ASSERT_TRUE(utilFileReadBlock(file, outPtr(block), &length, &end));
    EXPECT_TRUE(end == 1 && length == 0 && !block);

    utilFileClose(&file);
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(utilFileDelete(name_.c_str()));
    EXPECT_FALSE(utilFileExists(name_.c_str()));
    EXPECT_TRUE(utilFileDelete(name_.c_str()));
}

TEST_F(UtilFile, RefusesAnItemThatIsCutShortOrHasANegativeLength) {
    int end = 0;
    std::int32_t value = 0;
    EXPECT_FALSE(utilFileReadInt(openWith("\1\0"sv).get(), &value, &end));
    // The lengths are cut after two bytes, 4 with three bytes present, -1, and 2147483647 with one
    // byte present.
    for (const auto content : {"\1\0"sv, "\4\0\0\0abc"sv, "\xFF\xFF\xFF\xFF!"sv, "\xFF\xFF\xFF\x7F!"sv}) {
        std::uint8_t* block = nullptr;
        int length = 0;
        EXPECT_FALSE(utilFileReadBlock(openWith(content).get(), &block, &length, &end));
        EXPECT_TRUE(!block && length == 0);
        EXPECT_FALSE(utilFileSkipBlock(openWith(content).get(), &end));
    }
}

}  // namespace
}  // namespace vela
