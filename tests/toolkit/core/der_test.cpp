#include "toolkit/core/der.h"

#include <gtest/gtest.h>

#include "toolkit/helpers.h"

namespace vela {
namespace {

TEST(DerHeader, ReadsEachFormOfIdentifier) {
    const struct {
        const char* hex;
        int result, tag, tagClass, length, headerSize;
    } cases[] = {
        {"020105", 0, 2, 0, 1, 2},
        {"A381020500", 0x20, 3, 0x80, 2, 3},
        {"30800000", 0x21, 16, 0, 0, 2},
        {"5F812000", 0, 160, 0x40, 0, 4},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.hex);
        const std::string der = test::fromHex(expected.hex);
        const std::uint8_t* cursor = bytesOf(der).data();
        int length = 0;
        int tag = 0;
        int tagClass = 0;
        EXPECT_EQ(qxxCrypt_ASN1_getHeader(&cursor, &length, &tag, &tagClass, lengthOf(der)), expected.result);
        EXPECT_EQ(std::tie(tag, tagClass, length),
                  std::tie(expected.tag, expected.tagClass, expected.length));
        EXPECT_EQ(cursor - bytesOf(der).data(), expected.headerSize);
    }
}

TEST(DerHeader, LeavesTheCursorAtOneThatIsBad) {
    for (const char* hex :
         {"", "02", "020205", "028201", "1F", "1F81", "1F01", "1FFFFFFFFF7F00", "02847FFFFFFF"}) {
        const std::string der = test::fromHex(hex);
        const std::uint8_t* cursor = bytesOf(der).data();
        int ignored[3];
        EXPECT_EQ(qxxCrypt_ASN1_getHeader(&cursor, ignored, ignored + 1, ignored + 2, lengthOf(der)),
                  kDerBadHeader)
            << hex;
        EXPECT_EQ(cursor, bytesOf(der).data());
    }
}

}  // namespace
}  // namespace vela
