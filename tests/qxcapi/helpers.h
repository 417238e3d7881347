// What the tests of the CryptoAPI toolkit share. A failure throws, which fails the test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "qxcapi/handle.h"
#include "rig/files.h"
#include "toolkit/helpers.h"

namespace vela::test {

/// Fails a test that leaves one of the toolkit's blocks behind.
class CapiTest : public testing::Test {
protected:
    CapiTest();
    ~CapiTest() override;

    /// Has `hook` see the size of each block before it is allocated. If it answers false, memory is out.
    static void beforeAllocation(std::function<bool(std::size_t)> hook);

    /// Writes a file in the test's folder and gives its path.
    std::string file(std::string_view name, std::string_view content) const;

    rig::TempDir dir;
};

/// For a test that uses key containers. All programs of the user share those, so such tests take turns.
class ContainerTest : public CapiTest {
protected:
    ContainerTest();
    ~ContainerTest() override;

private:
    HANDLE turn_;
};

/// The result of decoding, whose handle is dropped.
int decodeResult(int type, std::string_view data, unsigned flags = 0);
CapiHandlePtr capiDecode(int type, std::string_view data, unsigned flags = 0);
std::string capiEncode(const CapiHandlePtr& handle, unsigned flags = 0, int extra = 0);

/// The key of the fixture pki/NAME, as an RSAPrivateKey and as a SubjectPublicKeyInfo.
std::string privateKeyDer(std::string_view name);
std::string publicKeyDer(std::string_view name);

}  // namespace vela::test
