#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>
#include <thread>

#include "rig/files.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/helpers.h"
#include "toolkit/text/object_codec.h"

namespace vela {
namespace {

// First in the program, so that the threads also race for the very first set-up.
TEST(Setup, CleanupDisturbsNoOtherThreadAndNoHandle) {
    const std::string der = rig::readFile(test::pki("rsa.der"));
    const auto work = [&] {
        const HandlePtr kept = test::decode(kHandleCertificate, der);
        for (int i = 0; i < 20; ++i) {
            QXXCrypt_Cleanup();
            EXPECT_EQ(test::derOf(kept), der);
            EXPECT_EQ(test::derOf(test::decode(kHandleCertificate, der)), der);
            const Owned<EVP_CIPHER, EVP_CIPHER_free> legacy{EVP_CIPHER_fetch(nullptr, "RC4", nullptr)};
            EXPECT_NE(legacy, nullptr);
        }
        QXXCrypt_Cleanup();
    };
    std::thread threads[] = {std::thread{work}, std::thread{work}, std::thread{work}};
    for (std::thread& thread : threads) thread.join();
}

TEST(Setup, AddsDigestAliases) {
    QXXCrypt_Init();
    qxxCrypt_AddDigestWithAliases(EVP_ripemd160());
    EXPECT_EQ(EVP_MD_get_type(EVP_get_digestbyname("rmd160")), NID_ripemd160);
}

TEST(Setup, AddsCipherAliases) {
    QXXCrypt_Init();
    OBJ_NAME_remove("blowfish", OBJ_NAME_TYPE_CIPHER_METH);
    qxxCrypt_AddCipherWithAliases(EVP_bf_cbc());
    EXPECT_STREQ(OBJ_NAME_get("blowfish", OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS), "BF-CBC");
}

TEST(Setup, KeepsTheCallersFlag) {
    EXPECT_EQ(qxxCrypt_GetFlag(), 1);
    qxxCrypt_SetFlag(7);
    EXPECT_EQ(qxxCrypt_GetFlag(), 7);
    qxxCrypt_SetFlag(1);
}

TEST(Oid, OwnNamesTakePrecedence) {
    const struct {
        const char *text, *dotted, *shortName, *longName;
    } cases[] = {
        {"Email", "1.2.840.113549.1.9.1", "Email", "emailAddress"},
        {"Microsoft CMC data", "1.3.6.1.5.5.7.12.2", "msCMCData", "Microsoft CMC data"},
        {"appleMerchantID", "1.2.840.113635.100.6.32", "appleMerchantID", "Apple Pay Merchant Identifier"},
        {"2.5.4.3", "2.5.4.3", "CN", "commonName"},
        {"1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4"},
    };
    for (const auto& test : cases) {
        const OidPtr oid = oidFromText(test.text);
        EXPECT_EQ(oidDotted(oid.get()), test.dotted);
        EXPECT_EQ(oidShortName(oid.get()), test.shortName);
        EXPECT_EQ(oidLongName(oid.get()), test.longName);
    }
    EXPECT_EQ(oidFromText("XYZ"), nullptr);
}

TEST(DerLength, ReadsOnlyWhatFits) {
    const struct {
        const char* hex;
        int accepted, length = 0, indefinite = 0;
    } cases[] = {
        {"7F", 1, 127},    {"80", 1, 0, 1},     {"820100", 1, 256}, {"847FFFFFFF", 1, 0x7FFFFFFF},
        {"8480000000", 0}, {"850000000001", 0}, {"8201", 0},        {"81", 0},
        {"", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.hex);
        const std::string der = test::fromHex(test.hex);
        const std::uint8_t* cursor = bytesOf(der).data();
        int indefinite = 0, length = 0;
        EXPECT_EQ(qxxCrypt_ASN1_getLength(&cursor, &indefinite, &length, lengthOf(der)), test.accepted);
        EXPECT_EQ(length, test.length);
        EXPECT_EQ(indefinite, test.indefinite);
        EXPECT_EQ(cursor - bytesOf(der).data(), test.accepted ? lengthOf(der) : 0);
    }
}

TEST(ErrorQueue, RemovesOnlyTheNewestEntry) {
    ERR_clear_error();
    ERR_raise_data(ERR_LIB_PEM, 101, "older");
    ERR_raise(ERR_LIB_PKCS7, 127);
    EXPECT_EQ(ERR_GET_REASON(qxxCrypt_PopLastError(false, nullptr)), 127);
    EXPECT_EQ(qxxCrypt_GetLastError(), ERR_PACK(ERR_LIB_PKCS7, 0, 127));

    ErrorDetails details;
    EXPECT_EQ(qxxCrypt_PopLastError(true, &details), ERR_PACK(ERR_LIB_PEM, 0, 101));
    EXPECT_EQ(details.data, "older");
    EXPECT_EQ(details.file, __FILE__);
    EXPECT_EQ(qxxCrypt_GetLastError(), 0U);
}

TEST(Allocator, UsesItsHooksAndReportsTheirFailure) {
    const std::string der = rig::readFile(test::pki("rsa.der"));
    qxxCrypt_SetAllocator(
        [](std::size_t size) { return size == 4 ? std::memset(std::malloc(4), 1, 4) : nullptr; },
        qxxCrypt_realloc, qxxCrypt_free);
    const Block<void> grown{qxxCrypt_realloc(qxxCrypt_malloc(4), 8)};
    HandlePtr cert;
    const int result =
        QXXCrypt_DecodeObject(outPtr(cert), kHandleCertificate, der.data(), lengthOf(der), 0, nullptr);
    const Block<char> copy{qxxCrypt_StrDup("text")};
    qxxCrypt_SetAllocator(nullptr, nullptr, nullptr);

    EXPECT_EQ(textOf(grown.get(), 4), std::string(4, '\0'));
    EXPECT_EQ(result, kOutOfMemory);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(qxxCrypt_ASN1_Fail(), kCallFailed);
}

}  // namespace
}  // namespace vela
