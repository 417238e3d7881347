/*
 * Reads a file whole or as its digest, and deletes files. The narrow and wide path variants share
 * templates that open the file and pass it to QXXCrypt_ReadFileAndHash, where the flags choose
 * between content and digest. Platform errors are turned into result codes by fileErrorCode.
 */
#include "toolkit/text/files.h"

#include <cstdint>

#include "support/guard.h"
#include "support/input_file.h"
#include "support/log.h"
#include "toolkit/keys/hash.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCrypt";

// Feeds the file to the hash piece by piece, so the whole content need not be in memory. A failing
// step ends the work, and HandlePtr releases the hash.
int readDigest(platform::File file, int flags, OwnedBlob& digest) {
    HandlePtr hash;
    QX_TRY(QXXCrypt_HashInit(outPtr(hash), flags));
    QX_TRY(readInPieces(file, [&](ByteView piece) {
        return QXXCrypt_HashUpdate(hash.get(), piece.data(), lengthOf(piece));
    }));
    return finishHash(hash, digest);
}

template <class Char>
int readPath(const Char* path, int flags, std::uint8_t** data, int* length) {
    return guarded([&] {
        if (!path || !data || !length) return kBadArgument;
        // A failed opening is not tested here: the invalid file goes on to
        // QXXCrypt_ReadFileAndHash, which asks for the last error. Nothing that could change that
        // error belongs in between.
        const FilePtr file{platform::openForReading(path)};
        return QXXCrypt_ReadFileAndHash(file.get(), flags, 0, data, length);
    });
}

template <class Char>
int deletePath(const Char* path) {
    return guarded([&] {
        if (!path) return kBadArgument;
        return platform::deleteFile(path) ? kOk : fileErrorCode(platform::lastError());
    });
}

}  // namespace

int QXXCrypt_ReadFileAndHash(platform::File file, int flags, int /*reserved*/, std::uint8_t** data,
                             int* length) {
    return guarded([&] {
        if (!data || !length) return kBadArgument;
        if (!platform::isOpen(file)) {
            // Fetched before logging, which could overwrite it.
            const std::uint32_t error = platform::lastError();
            QX_DEBUG("CreateFile:%X", error);
            return fileErrorCode(error);
        }
        // Owns the block until all has succeeded, so a failure frees it and leaves the caller's
        // outputs untouched.
        OwnedBlob result;
        QX_TRY(flags & kHashIdMask ? readDigest(file, flags, result) : readWholeFile(file, result));
        *length = result.length;
        *data = result.release().data;
        return kOk;
    });
}

int QXXCrypt_ReadFileAndHashA(const char* path, int flags, int /*reserved*/, std::uint8_t** data,
                              int* length) {
    return readPath(path, flags, data, length);
}

int QXXCrypt_ReadFileAndHashW(const char16_t* path, int flags, int /*reserved*/, std::uint8_t** data,
                              int* length) {
    return readPath(path, flags, data, length);
}

int QXXCrypt_DeleteFileA(const char* path) {
    return deletePath(path);
}

int QXXCrypt_DeleteFileW(const char16_t* path) {
    return deletePath(path);
}

}  // namespace vela
