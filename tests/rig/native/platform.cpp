// The platform functions on Linux, so that the portable code runs under the sanitizers and the fuzzers.
#include "support/platform.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/code_page.h"

namespace vela::platform {
namespace {

constexpr std::uint32_t kErrorOther = 31;

thread_local std::uint32_t lastFailure = 0;

const char* charsetOf(unsigned codePage) {
    switch (codePage) {
        case kCodePageAnsi: return "CP1252";
        case kCodePageGb2312: return "CP936";
        case kCodePageBig5: return "CP950";
        case kCodePageUtf8: return "UTF-8";
        default: return nullptr;
    }
}

/// Writes `replacement` for each unit that does not convert; without one, such a unit is a failure.
template <class From, class To>
int convert(const char* from, const char* to, const From* text, int length, const To* replacement, To* out,
            int capacity) {
    if (!from || !to || !text || length == 0) return 0;
    const std::size_t count = length < 0 ? std::char_traits<From>::length(text) + 1 : length;
    std::basic_string<To> result(count * 3, 0);

    auto* input = const_cast<char*>(reinterpret_cast<const char*>(text));
    auto* output = reinterpret_cast<char*>(result.data());
    std::size_t inputLeft = count * sizeof(From);
    std::size_t outputLeft = result.size() * sizeof(To);
    iconv_t converter = iconv_open(to, from);
    while (iconv(converter, &input, &inputLeft, &output, &outputLeft) == std::size_t(-1) && replacement) {
        const std::size_t size = std::char_traits<To>::length(replacement) * sizeof(To);
        output = std::copy_n(reinterpret_cast<const char*>(replacement), size, output);
        outputLeft -= size;
        input += sizeof(From);
        inputLeft -= sizeof(From);
    }
    iconv_close(converter);

    const auto written = static_cast<int>(result.size() - outputLeft / sizeof(To));
    if (inputLeft != 0 || (capacity != 0 && capacity < written)) return 0;
    if (capacity != 0) std::copy_n(result.data(), written, out);
    return written;
}

int& descriptorOf(File file) {
    return *static_cast<int*>(file);
}

std::string utf8Path(const char16_t* path) {
    return fromWideExactly(kCodePageUtf8, path).value_or("");
}

void notePathFailure(const char* path) {
    if (errno == EACCES || errno == EISDIR) {
        lastFailure = kErrorAccessDenied;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        const auto folder = std::filesystem::path{path}.parent_path();
        std::error_code ignored;
        lastFailure =
            folder.empty() || is_directory(folder, ignored) ? kErrorFileNotFound : kErrorPathNotFound;
    } else {
        lastFailure = kErrorOther;
    }
}

}  // namespace

void* allocate(std::size_t size) {
    return std::calloc(1, size);
}

void release(void* block) {
    std::free(block);
}

int toWide(unsigned codePage, bool strict, const char* text, int length, char16_t* out, int capacity) {
    const char16_t* replacement = codePage == kCodePageUtf8 ? u"\uFFFD" : u"?";
    return convert(charsetOf(codePage), "UTF-16LE", text, length, strict ? nullptr : replacement, out,
                   capacity);
}

int fromWide(unsigned codePage, const char16_t* text, int length, char* out, int capacity) {
    const char* replacement = codePage == kCodePageUtf8 ? "\uFFFD" : "?";
    return convert("UTF-16LE", charsetOf(codePage), text, length, replacement, out, capacity);
}

std::uint32_t tickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::tm localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    return fields;
}

std::uint32_t processId() {
    return getpid();
}

std::uint32_t threadId() {
    return gettid();
}

std::string windowsDirectory() {
    return {};
}

std::string expandEnvironment(const char* text) {
    return text;
}

bool secureRandom(std::span<std::uint8_t> out) {
    return getrandom(out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
}

std::uint32_t lastError() {
    return lastFailure;
}

File openForReading(const char16_t* path) {
    return openForReading(utf8Path(path).c_str());
}

File openForReading(const char* path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        lastFailure = kErrorAccessDenied;
        return nullptr;
    }
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) return new int{descriptor};
    notePathFailure(path);
    return nullptr;
}

bool isOpen(File file) {
    // The value of INVALID_HANDLE_VALUE, which portable callers may be handed.
    return file && reinterpret_cast<std::intptr_t>(file) != -1;
}

void closeFile(File file) {
    close(descriptorOf(file));
    delete &descriptorOf(file);
}

std::optional<std::uint64_t> fileSize(File file) {
    struct stat status {};
    if (fstat(descriptorOf(file), &status) != 0) return std::nullopt;
    return status.st_size;
}

std::optional<std::size_t> readSome(File file, std::span<std::uint8_t> out) {
    const ssize_t count = read(descriptorOf(file), out.data(), out.size());
    if (count < 0) return std::nullopt;
    return count;
}

bool deleteFile(const char16_t* path) {
    return deleteFile(utf8Path(path).c_str());
}

bool deleteFile(const char* path) {
    if (unlink(path) == 0) return true;
    notePathFailure(path);
    return false;
}

}  // namespace vela::platform
