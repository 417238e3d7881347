// The reader of the files that callers name.
#pragma once

#include <cstdint>

namespace vela {

/// The whole file, or with a hash id other than 0 in the flags, its digest. Either comes in a new block for
/// qxxCAPI_free, followed by a zero byte. A failure leaves the outputs as they were: fileErrorCode's result
/// when the file does not open, kUnusableFile when it is empty and not to be hashed, kOutOfMemory when it is
/// too large, kCallFailed when it cannot be read to its end.
int QXCAPI_readFileAndHash(const wchar_t* path, unsigned flags, int reserved, std::uint8_t** data,
                           int* length);

}  // namespace vela
