/*
 * Puts a counting allocator under the toolkit for the length of a test, and wraps encoding,
 * decoding and openssl's key output for the tests. The fixture's constructor resets the count and
 * installs the allocator; its destructor expects the count back at zero and restores the defaults.
 * Count and hook are plain globals without a lock, so tests in one process must run one after
 * another.
 */
#include "qxcapi/helpers.h"

#include <cstdlib>
#include <stdexcept>

#include "qxcapi/object_codec.h"

namespace vela::test {
namespace {

int blocksAlive = 0;
std::function<bool(std::size_t)> allocationHook;

void* allocateCounted(std::size_t size) {
    // A refused block is not counted, since no free will follow it.
    if (allocationHook && !allocationHook(size)) return nullptr;
    ++blocksAlive;
    return std::malloc(size);
}

void freeCounted(void* block) {
    --blocksAlive;
    std::free(block);
}

int decodeInto(CapiHandlePtr& handle, int type, std::string_view data, unsigned flags) {
    return QXXCAPI_DecodeObject(outPtr(handle), type, data.data(), lengthOf(data), flags, 0);
}

}  // namespace

CapiTest::CapiTest() {
    blocksAlive = 0;
    qxxCrypt_SetAllocator(allocateCounted, nullptr, freeCounted);
}

// This runs after the test body's locals and a derived fixture's members are gone, so handles kept
// there have been freed before the count is checked.
CapiTest::~CapiTest() {
    EXPECT_EQ(blocksAlive, 0);
    allocationHook = nullptr;
    qxxCrypt_SetAllocator(nullptr, nullptr, nullptr);
}

void CapiTest::beforeAllocation(std::function<bool(std::size_t)> hook) {
    allocationHook = std::move(hook);
}

std::string CapiTest::file(std::string_view name, std::string_view content) const {
    rig::writeFile(dir / name, content);
    return dir / name;
}

ContainerTest::ContainerTest() : turn_(CreateMutexW(nullptr, FALSE, L"VELA test key containers")) {
    // An abandoned mutex counts as acquired, so a test program that died during its turn does not
    // block the others. A failed CreateMutexW leaves a null handle, which ends here as
    // WAIT_FAILED.
    if (WaitForSingleObject(turn_, INFINITE) == WAIT_FAILED) throw std::runtime_error("no mutex");
}

// A derived fixture's destructor runs before this one, so its container clean-up still falls
// within the turn.
ContainerTest::~ContainerTest() {
    ReleaseMutex(turn_);
    CloseHandle(turn_);
}

int decodeResult(int type, std::string_view data, unsigned flags) {
    CapiHandlePtr handle;
    return decodeInto(handle, type, data, flags);
}

CapiHandlePtr capiDecode(int type, std::string_view data, unsigned flags) {
    CapiHandlePtr handle;
    require(decodeInto(handle, type, data, flags));
    return handle;
}

std::string capiEncode(const CapiHandlePtr& handle, unsigned flags, int extra) {
    OwnedBlob out;
    require(QXXCAPI_EncodeObject(handle.get(), handle->type, &out, flags, extra));
    return std::string{out.text()};
}

std::string privateKeyDer(std::string_view name) {
    return openssl("rsa -traditional -outform DER -in " + pki(name) + ".key 2>/dev/null");
}

std::string publicKeyDer(std::string_view name) {
    return openssl("pkey -pubout -outform DER -in " + pki(name) + ".key");
}

}  // namespace vela::test
