/*
 * Turns PEM text into bytes and back. Decoding skips leading blanks, compares the BEGIN line with
 * the wanted labels, cuts out the part before the END line and decodes it as base64; decodePem
 * takes text that no label opens as bare base64. It also demands that the first dash inside
 * belongs to the END line, while qxxCrypt_PEMNextBlock searches for the END line itself and moves
 * a cursor, so that a caller can walk through several blocks.
 */
#include "toolkit/core/pem.h"

#include <optional>
#include <string>

#include "support/base64.h"
#include "support/guard.h"
#include "support/text.h"
#include "toolkit/core/coders.h"

namespace vela {
namespace {

constexpr std::size_t kLongestLabel = 110;
constexpr char kDashes[] = "-----";
constexpr std::string_view kBegin = "-----BEGIN ";

struct Armour {
    explicit Armour(std::string_view label)
        : begin(std::string{kBegin}.append(label) + kDashes),
          end("-----END " + std::string{label} + kDashes) {}

    // The closing dashes are part of `begin`, so the label "X" does not open a block named "X Y".
    // For "X" the two lines take 17 and 15 characters, so a text of 32 or fewer is not opened.
    bool opens(std::string_view text) const {
        return text.size() > begin.size() + end.size() && text.starts_with(begin);
    }

    std::string begin;
    std::string end;
};

struct PemBlock {
    std::string_view base64;
    std::string_view rest;
};

/// Takes apart a text that the armour opens. The first '-' inside must begin the END line, so a block with
/// header lines is refused.
std::optional<PemBlock> readBlock(std::string_view text, const Armour& armour) {
    text = trimStart(text.substr(armour.begin.size()));
    const auto dash = text.find('-');
    if (dash == text.npos || !text.substr(dash).starts_with(armour.end)) return std::nullopt;
    return PemBlock{trimEnd(text.substr(0, dash)), text.substr(dash + armour.end.size())};
}

/// Takes apart a text that the armour opens, up to its first END line. Header lines stay in the base64 part.
std::optional<PemBlock> readWholeBlock(std::string_view text, const Armour& armour) {
    text = trimStart(text.substr(armour.begin.size()));
    const auto end = text.find(armour.end);
    if (text.empty() || end == text.npos) return std::nullopt;
    return PemBlock{trimEnd(text.substr(0, end)), text.substr(end + armour.end.size())};
}

}  // namespace

int decodePem(std::string_view text, std::string_view labels, QXXCryptBlob& out) {
    text = trimStart(text);
    if (!labels.empty() && text.starts_with('-')) {
        for (const std::string_view label : split(labels, ';')) {
            // Labels are tried in order, so a match that stands before an overlong label still
            // decodes.
            if (label.size() > kLongestLabel) return kMalformedData;
            const Armour armour{label};
            if (!armour.opens(text)) continue;
            const auto block = readBlock(text, armour);
            // The first label that matches decides: a block that is not closed is not tried again
            // with a later label or as bare base64.
            return block ? decodeBase64(block->base64, out) : kMalformedData;
        }
    }
    return decodeBase64(trimEnd(text), out);
}

int decodeAnyPem(std::string_view text, QXXCryptBlob& out) {
    text = trimStart(text);
    // Without a BEGIN line the label is empty, which sends decodePem straight to bare base64.
    const std::string_view label = text.starts_with(kBegin) ? text.substr(kBegin.size()) : "";
    return decodePem(text, label.substr(0, label.find(kDashes)), out);
}

int encodePem(ByteView bytes, std::string_view label, QXXCryptBlob& out) {
    const std::string lines = base64Encode(bytes, Base64Layout::kLines);
    if (label.empty()) return writeBlob(out, bytesOf(lines));
    const Armour armour{label};
    return writeBlob(out, bytesOf(armour.begin + "\n" + lines + armour.end + "\n"));
}

int QXXCrypt_PEMDecode(const char* text, int length, QXXCryptBlob* out, const char* labels) {
    return guarded([&] {
        if (!text || length <= 0 || !out) return kBadArgument;
        return decodePem(textOf(text, length), textOf(labels), *out);
    });
}

int QXXCrypt_PEMEncode(const void* bytes, int length, QXXCryptBlob* out, const char* label) {
    return guarded([&] {
        if (!bytes || length <= 0 || !out) return kBadArgument;
        return encodePem(bytesOf(bytes, length), textOf(label), *out);
    });
}

int qxxCrypt_PEMNextBlock(const char** cursor, const char* end, const char* label, std::uint8_t** data,
                          int* size) {
    return guarded([&] {
        if (!cursor || !*cursor || end < *cursor || !label || !data || !size) return kBadArgument;
        const std::string_view text = trimStart({*cursor, end});
        const Armour armour{label};
        if (textOf(label).size() > kLongestLabel || !armour.opens(text)) return kNoPemBlock;
        const auto block = readWholeBlock(text, armour);
        if (!block) return kNoPemBlock;

        QXXCryptBlob bytes;
        // The armour is already off, so no labels are passed. A failure returns before the outputs
        // and the cursor are written, and the cursor still stands where it did.
        QX_TRY(QXXCrypt_PEMDecode(block->base64.data(), lengthOf(block->base64), &bytes, nullptr));
        *data = bytes.data;
        *size = bytes.length;
        *cursor = block->rest.data();
        return kOk;
    });
}

}  // namespace vela
