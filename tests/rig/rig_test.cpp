#include <gmock/gmock.h>

#include <filesystem>

#include "rig/files.h"
#include "rig/host.h"

namespace vela::rig {
namespace {

TEST(Host, ReportsOutputAndStatus) {
    const CommandResult result = run("echo out; sleep 0.1; echo error >&2; exit 3");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, "out\nerror\n");

    EXPECT_EQ(run("true").status, 0);
    EXPECT_NE(run("no-such-command").status, 0);
    EXPECT_NE(run("kill -KILL $$").status, 0);
}

TEST(TempDir, IsSharedWithTheHostAndRemoved) {
    const std::string bytes("a\r\n\0\x1a\n", 6);
    std::string path;
    {
        const TempDir dir;
        path = dir.path();
        writeFile(dir / "文件", bytes);
        ASSERT_EQ(run("cd '" + path + "' && mkdir sub && cp 文件 sub/copy").status, 0);
        EXPECT_EQ(readFile(dir / "sub/copy"), bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THROW(readFile(path + "/sub/copy"), std::runtime_error);
}

TEST(Fixtures, ChainToTheRoot) {
    const CommandResult result =
        run("cd '" + fixture("pki") +
            "' && openssl verify -x509_strict -CAfile ca.pem -untrusted sub-ca.pem leaf.pem"
            " && openssl verify -CAfile ca.pem -crl_check -CRLfile ca.crl rsa*.pem ec*.pem");
    EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
}  // namespace vela::rig
