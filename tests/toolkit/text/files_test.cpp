/*
 * Reads files whole or as a digest, through narrow paths, wide paths and an open file, and deletes
 * them. The tests write a file in a temporary directory and compare what comes back with its
 * content or with openssl's digest of it. The failures checked are those that could pass off part
 * of a file as the whole, and those of the path itself.
 */
#include "toolkit/text/files.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "rig/host.h"
#include "support/input_file.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/hash.h"

namespace vela {
namespace {

class Files : public testing::Test {
protected:
    /// The bytes, or the result code in angle brackets.
    template <class Reader, class Source>
    static std::string read(Reader reader, Source source, int flags = 0) {
        // The blob takes the bytes the reader hands out. They have to be there on success and
        // missing on failure, which is checked on each read.
        OwnedBlob bytes;
        const int result = reader(source, flags, 0, &bytes.data, &bytes.length);
        EXPECT_EQ(bytes.data != nullptr, result == kOk);
        return result == kOk ? std::string{bytes.text()} : "<" + std::to_string(result) + ">";
    }

    std::string read(int flags = 0) const { return read(QXXCrypt_ReadFileAndHashA, path_.c_str(), flags); }

    // With -r openssl prints the digest in hex before the file name; the first 64 digits are the
    // 32 bytes of SHA-256.
    std::string expectedSha256() const {
        return test::fromHex(test::openssl("dgst -sha256 -r " + path_).substr(0, 64));
    }

    // The order of these members matters, since each path is built from the member before it.
    // Widening character by character is right as long as the path is ASCII.
    const rig::TempDir dir_;
    const std::string path_ = dir_ / "file";
    const std::u16string widePath_{path_.begin(), path_.end()};
};

TEST_F(Files, ContentOrDigest) {
    // Zero bytes and a CR LF show that the content is neither cut at a zero nor translated as
    // text. The comparison is wrapped in EXPECT_TRUE because EXPECT_EQ would print 200,005 bytes
    // on failure.
    const std::string content = std::string(200'000, '\0') + "end\r\n";
    rig::writeFile(path_, content);
    EXPECT_TRUE(read() == content);
    EXPECT_TRUE(read(QXXCrypt_ReadFileAndHashW, widePath_.c_str()) == content);
    // A hash id in the flags turns the answer from content into digest; 7 is not accepted as one.
    EXPECT_EQ(read(kHashSha256), expectedSha256());
    EXPECT_EQ(read(7), "<5005>");

    rig::writeFile(path_, "");
    // An empty file is an error when its content is wanted, but it has a digest like any other
    // file.
    EXPECT_EQ(read(), "<5006>");
    EXPECT_EQ(read(kHashSha256), expectedSha256());
}

TEST_F(Files, PartOfAFileIsNeverTheWhole) {
    rig::writeFile(path_, "content");
    {
        const FilePtr file{platform::openForReading(path_.c_str())};
        std::uint8_t first[1];
        // One byte is taken from the open file first, so what is left is less than the file's
        // size.
        test::require(readExactly(file.get(), first));
        EXPECT_EQ(read(QXXCrypt_ReadFileAndHash, file.get()), "<5001>");
    }
    // The low 32 bits of this size are those of the seven bytes.
    ASSERT_EQ(rig::run("truncate -s +4G " + path_).status, 0);
    EXPECT_EQ(read(), "<5002>");
}

TEST_F(Files, PathErrorsAndDeletion) {
    // Three different codes: the file is missing, its directory is missing, or the path is a
    // directory.
    EXPECT_EQ(read(), "<5902>");
    EXPECT_EQ(read(QXXCrypt_ReadFileAndHashA, (dir_ / "no/file").c_str()), "<5903>");
    EXPECT_EQ(read(QXXCrypt_ReadFileAndHashA, dir_.path().c_str()), "<5906>");
    EXPECT_EQ(QXXCrypt_ReadFileAndHashA(path_.c_str(), 0, 0, nullptr, nullptr), kBadArgument);

    rig::writeFile(path_, "content");
    EXPECT_EQ(QXXCrypt_DeleteFileA(path_.c_str()), kOk);
    // The wide path names the file that was just deleted, so finding nothing shows that the first
    // call really removed it.
    EXPECT_EQ(QXXCrypt_DeleteFileW(widePath_.c_str()), kFileNotFound);
}

}  // namespace
}  // namespace vela
