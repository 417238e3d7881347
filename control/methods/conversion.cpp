/*
 * Converts between BSTRs and bytes of a given code page, with failures told as result codes.
 * Arguments pass through requiredText, exactText or convertPin, which differ in how they treat
 * empty and lossy text. Results go back through multiByteToBSTR and then deliver, which turns a
 * NULL BSTR into an error.
 */
#include "control/methods/conversion.h"

#include <utility>

#include "support/heap.h"
#include "support/text.h"
#include "support/wide.h"
#include "toolkit/core/pem.h"

namespace vela {
namespace {

constexpr std::string_view kBig5Name = "MS950";

// Probes with an empty text: a usable code page gives an empty string, an unknown one gives
// nullopt.
bool isKnown(unsigned codePage) {
    return wideToMultiByte(codePage, L"").has_value();
}

}  // namespace

std::u16string_view wideOf(BSTR text) {
    return {asUtf16(text), SysStringLen(text)};
}

std::optional<std::string> wideToMultiByte(unsigned codePage, const wchar_t* text) {
    UtilBlock<char> bytes;
    if (text) utilWideToMultiByte(codePage, asUtf16(text), -1, outPtr(bytes));
    if (!bytes) return std::nullopt;
    return bytes.get();
}

int requiredText(unsigned codePage, BSTR argument, std::string& out) {
    out = wideToMultiByte(codePage, argument).value_or("");
    return out.empty() ? kBadArgument : kOk;
}

int exactText(unsigned codePage, BSTR argument, std::string& out) {
    // Testing the code page first keeps the codes apart: kNotConvertible is then left for text
    // that does not fit.
    if (wideOf(argument).empty() || !isKnown(codePage)) return kBadArgument;
    auto bytes = fromWideExactly(codePage, wideOf(argument));
    if (!bytes) return kNotConvertible;
    out = std::move(*bytes);
    return kOk;
}

int convertPin(unsigned codePage, BSTR argument, Pin& out) {
    auto pin = Pin::fromWide(codePage, wideOf(argument));
    if (!pin) return kNotConvertible;
    out = std::move(*pin);
    return kOk;
}

unsigned codePageFromName(std::string_view name) {
    // substr clamps, so a short name is compared as it is: "ms950_hkscs" gives Big5, "MS95" gives
    // UTF-8.
    return equalsIgnoreCase(name.substr(0, kBig5Name.size()), kBig5Name) ? kCodePageBig5 : kCodePageUtf8;
}

BSTR multiByteToBSTR(unsigned codePage, std::string_view text) {
    // MultiByteToWideChar fails on a length of 0, so empty text gets its own non-NULL BSTR, which
    // deliver accepts.
    if (text.empty()) return SysAllocStringLen(nullptr, 0);
    const int length = lengthOf(text);
    const int count = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    // count leaves out the terminator, which SysAllocStringLen adds itself.
    BstrPtr wide{count > 0 ? SysAllocStringLen(nullptr, count) : nullptr};
    if (!wide || MultiByteToWideChar(codePage, 0, text.data(), length, wide.get(), count) != count)
        return nullptr;
    return wide.release();
}

int deliver(BSTR text, BSTR* result) {
    if (!text) return kNotConvertible;
    *result = text;
    return kOk;
}

int deliverBase64(unsigned codePage, ByteView bytes, BSTR* result) {
    OwnedBlob base64;
    QX_TRY(QXXCrypt_PEMEncode(bytes.data(), lengthOf(bytes), &base64, nullptr));
    return deliver(multiByteToBSTR(codePage, base64.text()), result);
}

}  // namespace vela
