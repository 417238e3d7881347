#include "support/code_page.h"

#include <algorithm>

#include "support/heap.h"
#include "support/platform.h"

namespace vela {
namespace {

// `convert(out, capacity)` is called twice: without room to measure, then to write.

template <class Unit, class Convert>
int convertToBlock(Unit** out, Convert convert) {
    if (!out) return 0;
    *out = nullptr;
    const int needed = convert(nullptr, 0);
    if (needed <= 0) return needed;
    // The spare unit terminates a result whose input was given by its length.
    UtilBlock<Unit> block{
        static_cast<Unit*>(utilAlloc((static_cast<std::size_t>(needed) + 1) * sizeof(Unit)))};
    if (!block) return -1;
    const int written = convert(block.get(), needed);
    if (written > 0) *out = block.release();
    return written;
}

template <class String, class Convert>
std::optional<String> convertToString(Convert convert) {
    const int needed = convert(nullptr, 0);
    if (needed <= 0) return std::nullopt;
    String result(needed, 0);
    if (convert(result.data(), needed) != needed) return std::nullopt;
    return result;
}

template <class Narrow, class Wide>
std::optional<Narrow> narrowExactly(unsigned codePage, std::u16string_view text) {
    if (text.empty()) return Narrow{};
    auto bytes = convertToString<Narrow>([&](char* out, int capacity) {
        return platform::fromWide(codePage, text.data(), lengthOf(text), out, capacity);
    });
    if (!bytes) return std::nullopt;
    // Converting back is the one test that works for every code page: each allows other flags.
    const auto back = convertToString<Wide>([&](char16_t* out, int capacity) {
        return platform::toWide(codePage, false, bytes->data(), lengthOf(*bytes), out, capacity);
    });
    if (!back || !std::ranges::equal(*back, text)) return std::nullopt;
    return bytes;
}

int transcode(unsigned from, unsigned to, const char* text, int length, char** out) {
    if (!out) return 0;
    *out = nullptr;
    UtilBlock<char16_t> wide;
    const int count = utilMultiByteToWide(from, text, length, outPtr(wide));
    return count > 0 ? utilWideToMultiByte(to, wide.get(), count, out) : count;
}

}  // namespace

std::optional<std::u16string> toWideExactly(unsigned codePage, std::string_view text) {
    if (text.empty()) return std::u16string{};
    return convertToString<std::u16string>([&](char16_t* out, int capacity) {
        return platform::toWide(codePage, true, text.data(), lengthOf(text), out, capacity);
    });
}

std::optional<std::string> fromWideExactly(unsigned codePage, std::u16string_view text) {
    return narrowExactly<std::string, std::u16string>(codePage, text);
}

std::optional<SecretText<char>> secretFromWideExactly(unsigned codePage, std::u16string_view text) {
    return narrowExactly<SecretText<char>, SecretText<char16_t>>(codePage, text);
}

int utilMultiByteToWide(unsigned codePage, const char* text, int length, char16_t** out) {
    return convertToBlock(out, [&](char16_t* block, int capacity) {
        return platform::toWide(codePage, false, text, length, block, capacity);
    });
}

int utilWideToMultiByte(unsigned codePage, const char16_t* text, int length, char** out) {
    return convertToBlock(out, [&](char* block, int capacity) {
        return platform::fromWide(codePage, text, length, block, capacity);
    });
}

int utilUtf8ToWide(const char* text, int length, char16_t** out) {
    return utilMultiByteToWide(kCodePageUtf8, text, length, out);
}

int utilWideToUtf8(const char16_t* text, int length, char** out) {
    return utilWideToMultiByte(kCodePageUtf8, text, length, out);
}

int utilBig5ToWide(const char* text, int length, char16_t** out) {
    return utilMultiByteToWide(kCodePageBig5, text, length, out);
}

int utilWideToBig5(const char16_t* text, int length, char** out) {
    return utilWideToMultiByte(kCodePageBig5, text, length, out);
}

int utilUtf8ToBig5(const char* text, int length, char** out) {
    return transcode(kCodePageUtf8, kCodePageBig5, text, length, out);
}

int utilBig5ToUtf8(const char* text, int length, char** out) {
    return transcode(kCodePageBig5, kCodePageUtf8, text, length, out);
}

}  // namespace vela
