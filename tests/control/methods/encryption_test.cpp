/*
 * Exchanges envelopes and RSA blocks with OpenSSL in both directions, so that neither side is
 * checked only against itself. The second half covers how an output file is written: into a draft
 * that is renamed over the target, or in place when a draft can't be used. It forces failures with
 * open handles, functions replaced in the import table, a full volume and a locked folder. After
 * each failure the old content has to be whole and no draft may remain.
 */
#include <cstdint>
#include <stdexcept>

#include "control/methods/helpers.h"
#include "control/methods/output_file.h"
#include "rig/host.h"
#include "support/owned.h"

namespace vela::test {
namespace {

using namespace std::literals;

using Encryption = Methods;

TEST_F(Encryption, OpenSslOpensOurEnvelopes) {
    const auto opened = [&](const std::string& envelope, const std::string& key) {
        return openssl("cms -decrypt -inform DER -inkey " + pki(key) + " -in " +
                       file("sealed", fromBase64(envelope)));
    };
    // Certificates set one after the other become recipients of one envelope, and each key alone
    // opens it. The text is sealed as Big5 bytes.
    const std::string forTwo = page.text("VELA_EncryptByCert", pem("rsa-enc") + pem("leaf"), "簽署", 7);
    EXPECT_EQ(opened(forTwo, "rsa-enc.key"), kBig5Bytes);
    EXPECT_EQ(opened(forTwo, "leaf.key"), kBig5Bytes);
    // The bit 0x20 makes the argument a path. The file's bytes go in unconverted, NUL included,
    // and its name may hold a character that is refused as text two lines below.
    EXPECT_EQ(opened(page.text("VELA_EncryptByCert", pem("leaf"), file("签", "\0\xFF"s), 0x25), "leaf.key"),
              "\0\xFF"s);
    EXPECT_EQ(page.code("VELA_EncryptByCert", pem("leaf"), "签", 7), 5002);
}

TEST_F(Encryption, TheCardOpensOpenSslsEnvelopes) {
    EXPECT_EQ(page.text("VELA_DecryptEx", kPin, envelopeOf(kBig5Bytes), 0, 0), "簽署");
    page.call("SetCodePage", 65001);
    // Code page 65001 is UTF-8. The clear text comes back only up to its first NUL, so "rest" is
    // lost.
    const std::string armoured = "-----BEGIN CMS-----\n" + envelopeOf("签\0rest"s) + "-----END CMS-----\n";
    EXPECT_EQ(page.text("VELA_DecryptEx", kPin, armoured, 0, 0), "签");
    // The envelope is for another certificate, whose key is not on the card.
    EXPECT_NE(
        page.code("VELA_DecryptEx", kPin, page.text("VELA_EncryptByCert", pem("leaf"), "text", 7), 0, 0), 0);
}

TEST_F(Encryption, OpenSslOpensOurRsaBlocks) {
    // Four ways to give the same four bytes: text, hex, Base64 and a file. The hex has nine
    // digits, and the last one, which makes no whole byte, is dropped. For the file the path bit
    // wins over the hex bit, so its bytes are taken as they are.
    const struct {
        std::string data;
        int flags;
    } forms[] = {{"簽署", 0},
                 {"c3b1B870f", 0x01001000},
                 {toBase64(kBig5Bytes), 0x1000},
                 {file("data", kBig5Bytes), 0x01000020}};
    for (const auto& [data, flags] : forms) {
        const std::string block = fromBase64(page.text("VELA_RSAEncryptByCert", pem("rsa-enc"), data, flags));
        EXPECT_EQ(openssl("pkeyutl -decrypt -inkey " + pki("rsa-enc.key") + " -in " + file("block", block)),
                  kBig5Bytes);
    }
    EXPECT_EQ(page.code("VELA_RSAEncryptByCert", pem("rsa-enc"), "签", 0), 5002);
    // PKCS #1 v1.5 padding takes at least eleven bytes, so a block of 256 holds 245 and 246 is the
    // first length refused.
    EXPECT_EQ(page.code("VELA_RSAEncryptByCert", pem("rsa-enc"), std::string(246, 'a'), 0), 5063);
}

TEST_F(Encryption, TheCardOpensOpenSslsRsaBlocksAlwaysAsBig5) {
    const std::string block = toBase64(openssl("pkeyutl -encrypt -certin -inkey " + pki("rsa-enc.pem") +
                                               " -in " + file("data", kBig5Bytes)));
    // The code page set here changes what VELA_DecryptEx returns but not this method, which still
    // reads the bytes as Big5.
    page.call("SetCodePage", 65001);
    EXPECT_EQ(page.text("VELA_RSADecrypt", block, kPin, 0), "簽署");
    EXPECT_EQ(page.text("VELA_RSADecrypt", block, kPin, 0x01000000), "C3B1B870");
    const std::string armoured = "-----BEGIN BLOCK-----\n" + block + "-----END BLOCK-----\n";
    // The flag 0x1000 makes the result Base64, and lines around the block are skipped as they are
    // for envelopes.
    EXPECT_EQ(page.text("VELA_RSADecrypt", armoured, kPin, 0x1000), toBase64(kBig5Bytes));
}

// Gives each test a directory of its own with one target path in it. Tests write the short text
// "new" and then list the directory, so a draft left behind shows up as a second name.
class OutputFile : public testing::Test {
protected:
    int write(const std::string& target) { return writeOutputFile(rig::widen(target), bytesOf("new")); }
    std::string listing() { return rig::run("ls " + dir.path()).output; }

    rig::TempDir dir;
    // Built from the directory above, which therefore has to be declared first.
    const std::string path = dir / "out";
};

TEST_F(OutputFile, ReplacesALongerFileAndKeepsItPrivate) {
    rig::writeFile(path, "the old text");
    rig::run("chmod 600 " + path);
    EXPECT_EQ(write(path), 0);
    // The new text is shorter than the old, so a write that did not cut the file would leave a
    // tail.
    EXPECT_EQ(rig::readFile(path), "new");
    // Wine turns the system account's rights into the group's, so only the last digit tells.
    EXPECT_THAT(rig::run("stat -c %a " + path).output, testing::EndsWith("0\n"));
    EXPECT_EQ(listing(), "out\n");
}

TEST_F(OutputFile, AFailureLeavesTheOldFileAndNoOther) {
    rig::writeFile(path, "old");
    // Another program reads it and lets no one write it, or writes it itself while letting others write too.
    const std::pair<DWORD, DWORD> holders[] = {{GENERIC_READ, FILE_SHARE_READ},
                                               {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE}};
    for (const auto& [access, sharing] : holders) {
        // The handle is held for one round only, and neither holder shares the right to delete, so
        // a rename can't replace the file. Writing in place fails too: the first holder shares no
        // writing, and the second is itself a writer, which the method does not put up with.
        const Owned<void, CloseHandle> inUse{
            CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)};
        EXPECT_EQ(write(path), 5903) << access;
    }
    for (const std::string& unusable : {dir / "absent/out", dir.path(), ""s})
        EXPECT_EQ(write(unusable), 5903) << unusable;
    EXPECT_EQ(rig::readFile(path), "old");
    EXPECT_EQ(listing(), "out\n");
}

/// While it lives, this program's calls of one function of the system go to a stand-in.
class Replaced {
public:
    Replaced(const void* function, const void* standIn) : slot_(slotOf(function)) { put(standIn); }
    ~Replaced() { put(original_); }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

private:
    /// The entry of the import table that holds the function.
    static const void** slotOf(const void* function) {
        // A null name gives the program itself, so only its own imports are searched. Calls made
        // inside other libraries still reach the system.
        const auto base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
        const auto& headers = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const auto& imports = headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The list of libraries ends with an entry whose name is 0, and each table of functions
        // with a null. Once the program is loaded, the tables hold real addresses, which is why
        // the function can be found by comparing pointers.
        for (auto library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             library->Name; ++library)
            for (auto entry =
                     reinterpret_cast<const void**>(const_cast<std::uint8_t*>(base) + library->FirstThunk);
                 *entry; ++entry)
                if (*entry == function) return entry;
        // Without this a test would run against the real function and prove nothing.
        throw std::runtime_error("this program does not import the function");
    }

    void put(const void* function) {
        DWORD protection = 0;
        // The table may be read-only, so it is opened for the write and then given back its former
        // protection. The second call passes the same variable because VirtualProtect fails
        // without a place for the old value.
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = function;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    // The slot has to be declared before the saved original, whose initializer reads through it.
    const void** slot_;
    const void* original_ = *slot_;
};

DWORD injected = 0;
// Taken from the import table before a test changes it.
decltype(&CreateFileW) systemCreateFile = nullptr;

/// Makes no new file, which only a draft is.
HANDLE WINAPI createNoNewFile(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE pattern) {
    // Other ways of opening go to the real function, so writing in place still works. They need
    // the saved pointer: a call by name would come back here through the changed table and never
    // end.
    if (disposition != CREATE_NEW)
        return systemCreateFile(path, access, sharing, security, disposition, flags, pattern);
    SetLastError(injected);
    return INVALID_HANDLE_VALUE;
}

// The draft already exists when this fails, so these cases also show that it is cleaned up.
BOOL WINAPI moveNothing(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(injected);
    return FALSE;
}

TEST_F(OutputFile, IsWrittenInPlaceOnlyWhereTheDraftIsRefusedForRightsOrSharing) {
    // A refusal for rights or sharing says nothing against the target itself, so it is written in
    // place. The other errors leave the old text alone, because writing in place cuts the file
    // first and could then fail halfway.
    const struct {
        DWORD error;
        int code;
        const char* left;
    } cases[] = {
        {ERROR_ACCESS_DENIED, 0, "new"},       {ERROR_SHARING_VIOLATION, 0, "new"},
        {ERROR_DISK_FULL, 5903, "old"},        {ERROR_HANDLE_DISK_FULL, 5903, "old"},
        {ERROR_NOT_ENOUGH_QUOTA, 5903, "old"}, {ERROR_FILE_EXISTS, 5903, "old"},
    };
    systemCreateFile = &CreateFileW;
    const auto address = [](auto function) { return reinterpret_cast<const void*>(function); };
    const struct {
        const void* function;
        const void* standIn;
        const char* step;
    } steps[] = {{address(systemCreateFile), address(&createNoNewFile), "making the draft"},
                 {address(&MoveFileExW), address(&moveNothing), "renaming it"}};
    for (const auto& [function, standIn, step] : steps) {
        // One function is replaced at a time, and the system's own is back before the next step.
        const Replaced replaced{function, standIn};
        for (const auto& [error, code, left] : cases) {
            // The file is written afresh each round, since the successful cases leave "new" in it.
            rig::writeFile(path, "old");
            injected = error;
            EXPECT_EQ(write(path), code) << step << ": " << error;
            EXPECT_EQ(rig::readFile(path), left) << step << ": " << error;
            EXPECT_EQ(listing(), "out\n") << step << ": " << error;
        }
    }
}

TEST_F(OutputFile, AFullVolumeLeavesTheOldFileWhole) {
    const std::string volume = dir / "volume";
    const std::string target = volume + "/target.xml";
    const rig::CommandResult mounted =
        rig::run("mkdir " + volume + " && mount -t tmpfs -o size=64k,nr_inodes=8 vela " + volume);
    // Unmounts however the test ends, skipping included. Being a local, it runs before the fixture
    // removes the directory that holds the volume.
    const struct Unmount {
        ~Unmount() { rig::run("umount " + volume); }
        const std::string& volume;
    } unmount{volume};
    if (mounted.status != 0) GTEST_SKIP() << "no small volume can be mounted here: " << mounted.output;

    // Three pages are needed and the old file holds at most one, so writing in place would destroy
    // the old text without making room for the new.
    const std::string newText(3 * 4096, 'n');
    // Every block taken, and every inode too or all but one.
    for (const bool inodeLeft : {false, true}) {
        // One file takes up all the space and empty ones use up the inodes. Removing the file 0
        // frees one inode, so a draft can be created but not filled; otherwise it can't even be
        // created.
        rig::run("cd " + volume +
                 " && rm -f * && printf OLD-FILE-CONTENT > target.xml && "
                 "cat /dev/zero > fill 2>/dev/null; i=0; while touch $i 2>/dev/null; do i=$((i+1)); done; " +
                 (inodeLeft ? "rm 0" : "true"));
        // Confirms that the volume is in the intended state. The probe is removed again, as it
        // would take the free inode.
        ASSERT_EQ(rig::run("cd " + volume + " && touch probe").status == 0, inodeLeft);
        if (inodeLeft) rig::run("rm " + volume + "/probe");
        EXPECT_EQ(writeOutputFile(rig::widen(target), bytesOf(newText)), 5903) << inodeLeft;
        EXPECT_EQ(rig::readFile(target), "OLD-FILE-CONTENT") << inodeLeft;
        EXPECT_EQ(rig::run("ls " + volume + " | grep -c tmp").output, "0\n") << inodeLeft;
    }
}

TEST_F(OutputFile, IsWrittenInPlaceWhereNoDraftCanReplaceIt) {
    rig::writeFile(path, "the old text");
    {
        // Another program reads it, and lets others write but not rename it.
        const Owned<void, CloseHandle> inUse{CreateFileA(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                         OPEN_EXISTING, 0, nullptr)};
        // The reader shares writing but not deletion, so the rename is refused while an in-place
        // write is allowed.
        EXPECT_EQ(write(path), 0);
    }
    EXPECT_EQ(rig::readFile(path), "new");
    // The device NUL can't be replaced by a renamed file, yet writing to it has to succeed.
    EXPECT_EQ(write("NUL"), 0);

    // A folder that takes no new file, as root too.
    rig::writeFile(path, "the old text");
    // Root ignores the missing write permission, so the immutable flag is set as well where the
    // file system has it. The probe then tells whether either of them worked.
    rig::run("chmod a-w " + dir.path() + "; chattr +i " + dir.path() + " 2>/dev/null");
    const bool locked = rig::run("touch " + (dir / "probe")).status != 0;
    if (locked) {
        EXPECT_EQ(write(path), 0);
    }
    // Unlocked before anything can leave the test, since the fixture could not empty a locked
    // folder.
    rig::run("chattr -i " + dir.path() + " 2>/dev/null; chmod u+w " + dir.path());
    if (!locked) GTEST_SKIP() << "this folder cannot be made read-only";
    EXPECT_EQ(rig::readFile(path), "new");
    EXPECT_EQ(listing(), "out\n");
}

}  // namespace
}  // namespace vela::test
