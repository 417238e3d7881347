#include "support/input_file.h"

#include <limits>

#include "support/result.h"

namespace vela {
namespace {

constexpr std::size_t kPieceSize = 1 << 16;

}  // namespace

int fileErrorCode(std::uint32_t systemError) {
    switch (systemError) {
        case platform::kErrorFileNotFound: return kFileNotFound;
        case platform::kErrorPathNotFound: return kBadPath;
        case platform::kErrorBadNetworkPath: return kBadNetworkPath;
        case platform::kErrorLogonFailure: return kLogonFailure;
        case platform::kErrorAccessDenied: return kAccessDenied;
        default: return kUnusableFile;
    }
}

int inputSize(platform::File file, int& size) {
    const auto found = platform::fileSize(file);
    if (!found) return kCallFailed;
    // The block that takes the content has one more byte, for a terminator.
    if (*found >= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return kOutOfMemory;
    size = static_cast<int>(*found);
    return kOk;
}

std::optional<std::size_t> readUpTo(platform::File file, std::span<std::uint8_t> out) {
    std::size_t total = 0;
    while (total < out.size()) {
        const auto count = platform::readSome(file, out.subspan(total));
        if (!count) return std::nullopt;
        if (*count == 0) break;
        total += *count;
    }
    return total;
}

int readExactly(platform::File file, std::span<std::uint8_t> out) {
    return readUpTo(file, out) == out.size() ? kOk : kCallFailed;
}

int readInPieces(platform::File file, const std::function<int(ByteView)>& consume) {
    Bytes piece(kPieceSize);
    for (;;) {
        const auto count = platform::readSome(file, piece);
        if (!count) return kCallFailed;
        if (*count == 0) return kOk;
        QX_TRY(consume({piece.data(), *count}));
    }
}

}  // namespace vela
