#include "fuzz/harness.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <random>

#include "rig/files.h"
#include "toolkit/core/setup.h"

namespace vela::fuzz {
namespace {

constexpr std::time_t kStartOf2025 = 1'735'689'600;
constexpr std::string_view kOnlyFileContent = "<a> <b/> </a>";

Corpus corpus;
std::mt19937 entropy;

int drawBytes(std::uint8_t* out, int count) {
    std::generate_n(out, count, [] { return static_cast<std::uint8_t>(entropy()); });
    return 1;
}

// Both ways of drawing bytes use the same generator, and the status of 1 tells OpenSSL that it is
// seeded.
constexpr RAND_METHOD kFixedRandomness{nullptr, drawBytes, nullptr, nullptr, drawBytes, [] { return 1; }};

/// Writes the seeds beside the program, and gives the option that lists them. Those of a folder would be read
/// in the order of the file system.
std::string writeSeeds(const std::string& program) {
    const std::string folder = program + ".seeds/";
    std::filesystem::create_directory(folder);
    std::string list;
    for (std::size_t i = 0; i < corpus.seeds.size(); ++i) {
        const std::string path = folder + std::to_string(i);
        rig::writeFile(path, corpus.seeds[i]);
        list += i == 0 ? path : "," + path;
    }
    return "-seed_inputs=" + list;
}

void addOptions(int& argc, char**& argv) {
    // Static, as libFuzzer goes on using the arguments after this returns. Pointers are taken once
    // all options are in, since adding one could move the strings.
    static std::vector<std::string> options{writeSeeds(argv[0])};
    if (corpus.dictionary) options.push_back(std::string{"-dict=" VELA_FUZZ_DIR "/"} + corpus.dictionary);
    static std::vector<char*> arguments(argv, argv + argc);
    for (std::string& option : options) arguments.push_back(option.data());
    argc = lengthOf(arguments);
    argv = arguments.data();
}

}  // namespace

void check(bool property, CallSite site) {
    if (property) return;
    std::cerr << "A property does not hold: " << site.function() << ", line " << site.line() << '\n';
    // Aborting makes libFuzzer report a crash and save the input.
    std::abort();
}

void touch(ByteView bytes) {
    // Volatile, so that the compiler cannot drop the reads that a sanitizer is to check.
    [[maybe_unused]] volatile std::uint8_t last = 0;
    for (const std::uint8_t byte : bytes) last = byte;
}

const std::vector<std::string>& seeds() {
    return corpus.seeds;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QXXCrypt_Init();
    // Comes before prepare, so that the randomness used for the seeds is the same in each run.
    RAND_set_rand_method(&kFixedRandomness);
    corpus = prepare();
    addOptions(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Restarts the generator, so an input behaves the same alone as after thousands of others.
    entropy.seed();
    exercise(textOf({data, size}));
    ERR_clear_error();
    return 0;
}

/// The linker sends the product's every `open` here.
extern "C" int __wrap_open(const char* path, int /*flags*/, ...) {
    if (!textOf(path).ends_with(kOnlyFile)) {
        errno = ENOENT;
        return -1;
    }
    const int descriptor = memfd_create(kOnlyFile, 0);
    // Writing at a given offset leaves the file position at 0, where the reader then starts.
    check(pwrite(descriptor, kOnlyFileContent.data(), kOnlyFileContent.size(), 0) > 0);
    return descriptor;
}

/// Takes the place of the C library's, for the times that OpenSSL writes into the seeds.
extern "C" std::time_t time(std::time_t* out) noexcept {
    if (out) *out = kStartOf2025;
    return kStartOf2025;
}

}  // namespace vela::fuzz
