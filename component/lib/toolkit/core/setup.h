// Process-wide set-up of OpenSSL. Any thread may call either function at any time.
#pragma once

#include <openssl/types.h>

namespace vela {

/// Loads the algorithms, the legacy ones too, and seeds the random generator. It reads no configuration file,
/// and returns at once when the toolkit is set up.
void QXXCrypt_Init();

/// Releases what OpenSSL keeps for the calling thread, and has the next QXXCrypt_Init set up again.
/// What handles and other threads depend on stays until the module unloads.
void QXXCrypt_Cleanup();

/// Adds a digest to OpenSSL's name table, with its customary aliases.
void qxxCrypt_AddDigestWithAliases(const EVP_MD* digest);

/// The same for a cipher.
void qxxCrypt_AddCipherWithAliases(const EVP_CIPHER* cipher);

/// A process-wide setting that the toolkit only keeps for its callers. It is 1 at first.
void qxxCrypt_SetFlag(int value);
int qxxCrypt_GetFlag();

}  // namespace vela
