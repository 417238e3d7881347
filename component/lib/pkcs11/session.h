// A session with a token, and the user's login.
#pragma once

#include <memory>

#include "pkcs11/module.h"

namespace vela {

/// For one thread at a time.
struct QXXP11_Session {
    CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
    /// As last read: on opening, after a login or logout that succeeded, and by QXXP11_GetSessionInfo.
    CK_SESSION_INFO info{};
    /// For tokens that store a label with its terminator.
    bool labelsCountNul = false;
    /// The module's. NULL until an attempt to open, which gives kP11NoModule.
    std::shared_ptr<QXXP11_FunctionTable> functions;
};

/// Opens a serial session on the module's current slot.
int QXXP11_SessionOpenEx(const QXXP11_Module* module, QXXP11_Session* session, int readWrite);

/// The same, for reading and writing.
int QXXP11_SessionOpen(const QXXP11_Module* module, QXXP11_Session* session);

/// Leaves the record as it is.
int QXXP11_SessionClose(QXXP11_Session* session);

/// Reads `info` again. `loggedIn` may be NULL; it is false on failure.
int QXXP11_GetSessionInfo(QXXP11_Session* session, bool* loggedIn);

/// One attempt to log the user in. The PIN is neither copied nor logged.
int QXXP11_Login(QXXP11_Session* session, const char* pin);

/// Ends the login of every session that this process has with the token.
int QXXP11_Logout(QXXP11_Session* session);

/// Whether the user was logged in when `info` was last read.
bool isLoggedIn(const QXXP11_Session& session);

}  // namespace vela
