#include "qxcapi/file_reader.h"

#include "qxcapi/failure.h"
#include "qxcapi/hash.h"
#include "support/input_file.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";

int readWhole(platform::File file, QXXCryptBlob& content) {
    int size = 0;
    const int measured = inputSize(file, size);
    if (measured != kOk) return measured == kCallFailed ? callFailed(kLogSource, "GetFileSize") : measured;
    if (size == 0) return kUnusableFile;
    QX_TRY(reserveBlob(content, size));
    if (readExactly(file, {content.data, static_cast<std::size_t>(size)}) == kOk) return kOk;
    return callFailed(kLogSource, "ReadFile");
}

int hashWhole(platform::File file, unsigned flags, QXXCryptBlob& digest) {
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
        QX_TRY(flags & kHashIdMask ? hashWhole(file.get(), flags, result) : readWhole(file.get(), result));
        *length = result.length;
        *data = result.release().data;
        return kOk;
    });
}

}  // namespace vela
