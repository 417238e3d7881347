/*
 * Fills output buffers by the blob rule. Results pass through reserveBlob, which settles whether
 * to allocate or to use the caller's buffer, before a byte is copied or read. Files are measured
 * first, then reserved, then read.
 */
#include "toolkit/core/blob.h"

#include <algorithm>
#include <limits>

#include "support/input_file.h"
#include "support/result.h"
#include "toolkit/core/memory.h"

namespace vela {

int reserveBlob(QXXCryptBlob& blob, std::size_t size, Shortfall shortfall) {
    // INT_MAX itself is refused too, so that the extra byte allocated below still keeps the block
    // within an int.
    if (size >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return kOutOfMemory;
    const auto needed = static_cast<int>(size);
    if (!blob.data) {
        blob.data = static_cast<std::uint8_t*>(qxxCrypt_malloc(size + 1));
        if (!blob.data) return kOutOfMemory;
    } else if (blob.length < needed) {
        // A 10-byte buffer asked to hold 16 gets its length set to 16, which tells the caller what
        // to allocate; with kKeepLength it stays 10.
        if (shortfall == Shortfall::kReportNeeded) blob.length = needed;
        return kBufferTooSmall;
    }
    blob.length = needed;
    return kOk;
}

int readWholeFile(platform::File file, QXXCryptBlob& content, const char** failedCall) {
    const auto failed = [&](const char* call) {
        if (failedCall) *failedCall = call;
        return kCallFailed;
    };
    int size = 0;
    const int measured = inputSize(file, size);
    if (measured != kOk) return measured == kCallFailed ? failed("GetFileSize") : measured;
    if (size == 0) return kUnusableFile;
    QX_TRY(reserveBlob(content, size));
    // After a failed read, a block allocated above stays in content, for the caller to free.
    if (readExactly(file, {content.data, static_cast<std::size_t>(size)}) == kOk) return kOk;
    return failed("ReadFile");
}

int writeBlob(QXXCryptBlob& blob, ByteView bytes, Shortfall shortfall) {
    QX_TRY(reserveBlob(blob, bytes.size(), shortfall));
    std::ranges::copy(bytes, blob.data);
    return kOk;
}

int writeBlock(ByteView bytes, char** out, int* length) {
    OwnedBlob block;
    QX_TRY(writeBlob(block, bytes));
    *length = block.length;
    *out = block.releaseText();
    return kOk;
}

void QXXCrypt_FreeBlob(QXXCryptBlob* blob) {
    if (!blob || !blob->data) return;
    qxxCrypt_free(blob->data);
    *blob = {};
}

}  // namespace vela
