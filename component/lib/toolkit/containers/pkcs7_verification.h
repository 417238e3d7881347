// Verifying PKCS#7 signed data.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"

namespace vela {

inline constexpr int kNoSignedContent = 5051;
inline constexpr int kSignerNotFound = 5052;

/// Verifies the signer at `signerIndex`, and no other.
int QXXCrypt_Verify(const QXXCryptHandle* hStore, const QXXCryptHandle* hSignature, const void* content,
                    int length, const char* subjectPattern, int signerIndex, int flags,
                    std::int64_t checkTime, QXXCryptHandle** outSignerInfo, QXXCryptHandle** outSignerCert);

}  // namespace vela
