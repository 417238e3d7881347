// Contexts of Microsoft's software RSA providers.
#pragma once

#include <windows.h>

#include <wincrypt.h>

namespace vela {

/// A context for the key container, in the first provider that has it among the user's key sets or else the
/// machine's; 0 on failure. With `create`, a missing container is made, and stays after the process.
/// A NULL container is the default one, whose context is acquired once and kept for the whole process.
///
/// `providerName` may be NULL. A name in it limits the search to that provider; a NULL in it is replaced by
/// the name of the provider that the search found, for qxxCAPI_free.
HCRYPTPROV qxxCAPIAcquireContext(const wchar_t* container, int create, wchar_t** providerName);

/// The context of the default container, which serves hashes, messages and public keys.
HCRYPTPROV qxxCAPIGetDefaultContext();

/// Does nothing for 0 and for the kept default context.
void qxxCAPIReleaseContext(HCRYPTPROV context);

}  // namespace vela
