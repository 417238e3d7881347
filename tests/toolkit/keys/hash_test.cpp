/*
 * Checks incremental hashing and the DigestInfo encoding against published values. A hash handle
 * goes through init, then updates, then a final call that gives the digest; finishHash can be
 * called again when the buffer was too small, and it empties the handle once it succeeds.
 */
#include "toolkit/keys/hash.h"

#include <gtest/gtest.h>

#include <limits>

#include "toolkit/keys/calls.h"

namespace vela {
namespace {

using namespace test;

constexpr char kSha1OfAbc[] = "A9993E364706816ABA3E25717850C26C9CD0D89D";

TEST(Hash, MatchesThePublishedDigestsOfAbc) {
    // Indexed by hash id, so the order must follow the ids. The first entry repeats SHA-1 because
    // that is what the default id stands for.
    const char* const digests[] = {
        kSha1OfAbc,
        "900150983CD24FB0D6963F7D28E17F72",
        kSha1OfAbc,
        "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
        "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7",
        ("DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
         "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"),
    };
    for (int id = kHashDefault; id <= kHashSha512; ++id) {
        QXXCryptHandle* hash = nullptr;
        // The signing flag may come along with the id and must not change the digest.
        ASSERT_EQ(QXXCrypt_HashInit(&hash, kSignHashFirst | id), kOk);
        EXPECT_EQ(QXXCrypt_HashUpdate(hash, "a", 1), kOk);
        // A null pointer with length 0 is a valid update that adds nothing.
        EXPECT_EQ(QXXCrypt_HashUpdate(hash, nullptr, 0), kOk);
        EXPECT_EQ(QXXCrypt_HashUpdate(hash, "bc", 2), kOk);
        EXPECT_EQ(withBlob(QXXCrypt_HashFinal, hash, 0), success(fromHex(digests[id])));
    }
}

TEST(Hash, OutlastsABufferThatIsTooSmall) {
    HandlePtr hash;
    ASSERT_EQ(QXXCrypt_HashInit(outPtr(hash), kHashSha1), kOk);
    ASSERT_EQ(QXXCrypt_HashUpdate(hash.get(), "abc", 3), kOk);
    std::uint8_t buffer[20];
    // Claims 19 bytes, one fewer than a SHA-1 digest. The failed call sets the length to the 20 it
    // needs, so the same blob fits the second time, and the hash state must have survived.
    QXXCryptBlob out{19, buffer};
    EXPECT_EQ(finishHash(hash, out), kBufferTooSmall);
    EXPECT_EQ(out.length, 20);
    EXPECT_EQ(finishHash(hash, out), kOk);
    EXPECT_EQ(hash, nullptr);
    EXPECT_EQ(toHex(textOf(buffer, out.length)), kSha1OfAbc);
}

TEST(Hash, RefusesBadArguments) {
    HandlePtr hash;
    EXPECT_EQ(QXXCrypt_HashInit(outPtr(hash), kHashSha512 + 1), kBadArgument);
    ASSERT_EQ(QXXCrypt_HashInit(outPtr(hash), kHashSha1), kOk);
    EXPECT_EQ(QXXCrypt_HashUpdate(hash.get(), "abc", -1), kBadArgument);
    EXPECT_EQ(QXXCrypt_HashUpdate(certificate("rsa").get(), "abc", 3), kWrongHandleType);
}

TEST(DigestInfo, HasThePrefixOfRfc8017) {
    const std::string digest(32, 'd');
    Block<char> der;
    int length = 0;
    ASSERT_EQ(qxxCrypt_EncodeDigestInfo(digest.data(), 32, kHashSha256, outPtr(der), &length), kOk);
    // The prefix ends in the digest's length, hex 20 for 32 bytes. The digest is copied as it is,
    // so any 32 bytes will do here.
    EXPECT_EQ(textOf(der.get(), length), fromHex("3031300D060960864801650304020105000420") + digest);
    // 0x14 would turn into 4, a valid id, if its upper bits were dropped; it has to be refused
    // instead.
    for (const int id : {7, 0x14}) {
        EXPECT_EQ(qxxCrypt_EncodeDigestInfo(digest.data(), 32, id, outPtr(der), &length), kBadArgument) << id;
    }
    // Negative ids count as the default, SHA-1, down to the smallest int. HashInit, by contrast,
    // takes its id together with flags.
    for (const int id : {static_cast<int>(kHashDefault), -1, std::numeric_limits<int>::min()}) {
        ASSERT_EQ(qxxCrypt_EncodeDigestInfo(digest.data(), 20, id, outPtr(der), &length), kOk) << id;
        EXPECT_EQ(textOf(der.get(), length),
                  fromHex("3021300906052B0E03021A05000414") + digest.substr(0, 20));
    }
}

}  // namespace
}  // namespace vela
