/*
 * Checks the whole-file reader and the incremental hash and handle functions against openssl and
 * fixed result codes. The reader's cases go through one helper that folds content and result code
 * into a single string, so one comparison covers success and failure alike. The fixture's
 * allocation hook serves two ends: it observes block sizes, and it lets a test change the world
 * between the reader's sizing of a file and its reading. Both suite names are aliases of the
 * fixture that counts blocks, so a leak in either fails the test.
 */
#include <gmock/gmock.h>

#include <regex>

#include "qxcapi/file_reader.h"
#include "qxcapi/handle_records.h"
#include "qxcapi/hash.h"
#include "qxcapi/helpers.h"
#include "qxcapi/memory.h"
#include "qxcapi/provider.h"
#include "rig/host.h"
#include "support/code_page.h"
#include "support/log.h"
#include "support/wide.h"

namespace vela::test {
namespace {

using FileReader = CapiTest;
using Hash = CapiTest;

/// The bytes that the reader gives, or its result code.
std::string read(const std::string& path, unsigned flags = 0) {
    const std::u16string wide = toWideExactly(kCodePageUtf8, path).value();
    Block<std::uint8_t> data;
    int length = 0;
    const int result = QXCAPI_readFileAndHash(asWide(wide.c_str()), flags, 0, outPtr(data), &length);
    if (result != kOk) {
        EXPECT_EQ(data, nullptr);
        return std::to_string(result);
    }
    // The block holds one byte more than the length reported, and that byte is zero.
    EXPECT_EQ(data.get()[length], 0);
    return std::string{textOf(data.get(), length)};
}

std::string digestOf(const std::string& path, const std::string& algorithm) {
    return toHex(openssl("dgst -binary -" + algorithm + " " + path));
}

TEST_F(FileReader, ReadsALargeFileIntoOneBlock) {
    constexpr std::size_t kSize = 100'000'000;
    const std::string path = file("申報", "start");
    // truncate extends the file without touching "start", and the three bytes of "end" bring
    // 99999997 to exactly 100000000.
    ASSERT_EQ(rig::run("truncate --size 99999997 " + path + " && printf end >>" + path).status, 0);

    std::vector<std::size_t> blocks;
    // The comma expression records the size and then yields true, so the allocation goes ahead.
    beforeAllocation([&](std::size_t size) { return blocks.push_back(size), true; });
    const std::string content = read(path);
    // One element means one allocation: the content plus its closing zero. A reader that grew its
    // buffer would list more.
    EXPECT_THAT(blocks, testing::ElementsAre(kSize + 1));
    EXPECT_EQ(content.size(), kSize);
    EXPECT_TRUE(content.starts_with("start") && content.ends_with("end"));
}

TEST_F(FileReader, HashesAFile) {
    const std::string path = dir / "random";
    openssl("rand -out " + path + " 200001");
    // 0x26 is 6 with the bit 0x20 added. The key tests use 6 for SHA-512, so the extra bit must
    // not change the algorithm.
    const std::pair<unsigned, const char*> cases[] = {
        {1, "md5"}, {2, "sha1"}, {4, "sha256"}, {5, "sha384"}, {0x26, "sha512"}};
    for (const auto& [flags, name] : cases) EXPECT_EQ(toHex(read(path, flags)), digestOf(path, name));
    // An empty file has a digest, although reading it without a hash flag is an error, as the next
    // test shows.
    const std::string empty = file("empty", "");
    EXPECT_EQ(toHex(read(empty, kHashSha256)), digestOf(empty, "sha256"));
    EXPECT_EQ(read(path, kHashSha224), "5005");
}

TEST_F(FileReader, TellsWhyItGivesNothing) {
    // 5902 and 5903 end in the Windows errors 2 (file not found) and 3 (path not found). The log
    // test sees the same 2 after CreateFile.
    EXPECT_EQ(read(dir / "missing"), "5902");
    EXPECT_EQ(read(dir / "missing/file"), "5903");
    EXPECT_EQ(read(dir.path()), "5906");
    EXPECT_EQ(read(file("empty", "")), "5006");
}

TEST_F(FileReader, NeverGivesPartOfAFileAsTheWhole) {
    // Its size is 5 in the low 32 bits.
    ASSERT_EQ(rig::run("truncate --size 4294967301 " + dir / "huge").status, 0);
    // A reader that kept just the low half of the size would return five zero bytes as the
    // content. The code is the one a refused allocation gives.
    EXPECT_EQ(read(dir / "huge"), "5002");

    // The host opens this one, but refuses to read its start.
    EXPECT_EQ(read("/proc/self/mem", kHashSha256), "5001");

    const std::string path = file("shrinking", "the whole filing");
    // The hook runs once the size of 16 is known but before the content is read, so 9 bytes arrive
    // where 16 were expected.
    beforeAllocation([&](std::size_t) { return rig::run("truncate --size 9 " + path).status == 0; });
    EXPECT_EQ(read(path), "5001");
}

TEST_F(FileReader, LogsTheFailingCallWithItsError) {
    const std::string ini = file("log.ini", "[Test]\nLog Level=2\nLog File=" + dir / "log\n");
    ASSERT_EQ(qxlog_init("Test", ini.c_str()), kOk);
    EXPECT_EQ(read(dir / "missing"), "5902");
    beforeAllocation([](std::size_t) { return false; });
    // The ini file is reused because the reader must open an existing file before it gets as far
    // as allocating.
    EXPECT_EQ(read(ini), "5002");

    const std::string log = rig::run("cat " + dir / "log_*").output;
    const std::string head = R"(.*\[ERROR\].* QXXCAPI:\d+:\r\nQXCAPI_readFileAndHash:)";
    // regex_match has to cover the whole log, and a dot does not match a line end, so exactly
    // these two records pass, in this order.
    EXPECT_TRUE(std::regex_match(log, std::regex{head + "CreateFile:2\r\n" + head + "malloc NULL\r\n"}))
        << log;
}

TEST_F(Hash, GoesOnAfterABufferThatIsTooSmall) {
    CapiHandlePtr hash;
    ASSERT_EQ(QXXCAPI_HashInit(outPtr(hash), kHashDefault), kOk);
    EXPECT_EQ(QXXCAPI_HashUpdate(hash.get(), "ab", 2, 0), kOk);
    // A null pointer is fine with length zero, and must leave the digest as it was.
    EXPECT_EQ(QXXCAPI_HashUpdate(hash.get(), nullptr, 0, 0), kOk);

    std::uint8_t buffer[20];
    // 19 is one byte short of a SHA-1 digest. The refused call writes 20 into the length, and that
    // becomes the capacity offered to the second call.
    QXXCryptBlob digest{19, buffer};
    EXPECT_EQ(finishHash(hash, digest), kBufferTooSmall);
    ASSERT_EQ(digest.length, 20);
    // Another update is accepted after the refusal, so the failed finish must not have closed the
    // hash. The digest expected is that of "abc", not "ab".
    EXPECT_EQ(QXXCAPI_HashUpdate(hash.get(), "c", 1, 0), kOk);
    EXPECT_EQ(finishHash(hash, digest), kOk);
    EXPECT_EQ(toHex(textOf(buffer)), digestOf(file("abc", "abc"), "sha1"));
}

TEST_F(Hash, FreedHandlesLeaveTheDefaultContextUsable) {
    const HCRYPTPROV context = qxxCAPIGetDefaultContext();
    auto* hashes = allocateZeroed<QXXCAPI_DoubleHash>();
    hashes->provider = context;
    for (HCRYPTHASH& hash : hashes->hashes) ASSERT_TRUE(CryptCreateHash(context, CALG_SHA1, 0, 0, &hash));
    auto* pair = allocateZeroed<QXXCAPI_KeyPair>();
    pair->provider = context;
    ASSERT_TRUE(CryptGenKey(context, CALG_AES_128, 0, &pair->key));
    auto* list = allocateZeroed<QXXCAPI_StoreList>();
    *list = {1, allocateZeroed<HCERTSTORE>()};
    list->stores[0] = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    // This second reference keeps the store alive after the list is freed, so that its reference
    // count can be checked.
    const HCERTSTORE store = CertDuplicateStore(list->stores[0]);

    const std::pair<QXXCAPIHandleType, void*> objects[] = {
        {kCapiDoubleHash, hashes}, {kCapiKeyPair, pair}, {kCapiStoreList, list}};
    for (const auto& [type, object] : objects) {
        CapiHandlePtr handle;
        EXPECT_EQ(qxxCAPICreateHandle(outPtr(handle), type, object, nullptr, nullptr), kOk);
    }
    // With the check flag, closing fails if other references remain. Success shows that freeing
    // the list closed its own.
    EXPECT_TRUE(CertCloseStore(store, CERT_CLOSE_STORE_CHECK_FLAG));

    EXPECT_EQ(qxxCAPIGetDefaultContext(), context);
    BYTE random = 0;
    // The hash and key records both named the shared context as their provider. Had freeing one of
    // them released it, this call would fail.
    EXPECT_TRUE(CryptGenRandom(context, 1, &random));
}

}  // namespace
}  // namespace vela::test
