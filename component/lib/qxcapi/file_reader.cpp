/*
 * Opens a file by path and gives back either its bytes or their digest, as the hash bits of the
 * flags decide. Hashing feeds the file to a hash handle piece by piece, so the whole content is
 * not gathered first. Both ways fill a local owned blob, and the caller's two outputs are set only
 * once that has succeeded.
 */
#include "qxcapi/file_reader.h"

#include "qxcapi/failure.h"
#include "qxcapi/hash.h"
#include "support/input_file.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";

int readWhole(platform::File file, QXXCryptBlob& content) {
    const char* failedCall = nullptr;
    const int result = readWholeFile(file, content, &failedCall);
    return result == kCallFailed ? callFailed(kLogSource, failedCall) : result;
}

int hashWhole(platform::File file, unsigned flags, QXXCryptBlob& digest) {
    // The owner frees the handle on every early return; finishHash empties it on success.
    CapiHandlePtr hHash;
    QX_TRY(QXXCAPI_HashInit(outPtr(hHash), flags));
    const auto add = [&](ByteView piece) {
        return QXXCAPI_HashUpdate(hHash.get(), piece.data(), lengthOf(piece), 0);
    };
    if (readInPieces(file, add) != kOk) return callFailed(kLogSource, "ReadFile");
    return finishHash(hHash, digest);
}

}  // namespace

int QXCAPI_readFileAndHash(const wchar_t* path, unsigned flags, int /*reserved*/, std::uint8_t** data,
                           int* length) {
    return guarded(kLogSource, [&] {
        if (!data || !length) return kBadArgument;
        // To COM, a NULL text is an empty one.
        const FilePtr file{platform::openForReading(path ? asUtf16(path) : u"")};
        if (!file) {
            callFailed(kLogSource, "CreateFile");
            return fileErrorCode(platform::lastError());
        }
        OwnedBlob result;
        // Only the masked bits choose: flags of 0x10 leave 0 in the low four bits, so the content
        // itself is returned.
        QX_TRY(flags & kHashIdMask ? hashWhole(file.get(), flags, result) : readWhole(file.get(), result));
        *length = result.length;
        *data = result.release().data;
        return kOk;
    });
}

}  // namespace vela
