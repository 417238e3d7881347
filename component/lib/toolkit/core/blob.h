// The buffer through which the toolkit returns bytes, and the rule by which it is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "support/bytes.h"
#include "support/platform.h"

namespace vela {

/// An output buffer. The blob rule: with NULL `data` the callee allocates the result, followed by a zero
/// byte, and the caller frees it with QXXCrypt_FreeBlob. Otherwise `data` is the caller's buffer of `length`
/// bytes, and one that is too small gives kBufferTooSmall. On success `length` is that of the result.
struct QXXCryptBlob {
    int length = 0;
    std::uint8_t* data = nullptr;
};

/// What kBufferTooSmall does to the blob's length.
enum class Shortfall { kReportNeeded, kKeepLength };

/// Applies the blob rule for a result of `size` bytes, which the caller then writes to `blob.data`.
int reserveBlob(QXXCryptBlob& blob, std::size_t size, Shortfall shortfall = Shortfall::kReportNeeded);

/// Copies a finished result to the blob, by the blob rule.
int writeBlob(QXXCryptBlob& blob, ByteView bytes, Shortfall shortfall = Shortfall::kReportNeeded);

/// Hands `bytes` out as a new block that ends in a zero byte. A failure writes neither output.
int writeBlock(ByteView bytes, char** out, int* length);

/// The whole of a file that is not empty, into the blob by its rule. kUnusableFile when the file is empty;
/// otherwise fails as inputSize or reserveBlob does, or with kCallFailed when the file cannot be read to its
/// end; then a `failedCall` that is not NULL receives the name of the Windows call, for a log line.
int readWholeFile(platform::File file, QXXCryptBlob& content, const char** failedCall = nullptr);

/// Frees what the toolkit allocated, and empties the blob.
void QXXCrypt_FreeBlob(QXXCryptBlob* blob);

/// A blob for the toolkit to allocate, which frees itself.
class OwnedBlob : public QXXCryptBlob {
public:
    OwnedBlob() = default;
    OwnedBlob(OwnedBlob&& other) noexcept : QXXCryptBlob(other.release()) {}
    ~OwnedBlob() { QXXCrypt_FreeBlob(this); }

    ByteView bytes() const { return bytesOf(data, length); }
    std::string_view text() const { return textOf(data, length); }

    /// Gives the block up to the caller.
    QXXCryptBlob release() { return {std::exchange(length, 0), std::exchange(data, nullptr)}; }
    char* releaseText() { return reinterpret_cast<char*>(release().data); }
};

}  // namespace vela
