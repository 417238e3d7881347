// The one way into a loaded module. Internal to the layer.
#pragma once

#include <mutex>
#include <type_traits>

#include "pkcs11/cryptoki.h"
#include "support/library.h"

namespace vela {

/// The operations of the layer all log under this name.
inline constexpr char kLayerLogSource[] = "QXP11APIs";

/// Keeps other threads out of every module for the scope; the same thread may enter again. A module is told
/// that one thread at a time will call it, whichever record it calls through, so the lock is the process's.
std::unique_lock<std::recursive_mutex> lockModules();

class QXXP11_FunctionTable {
public:
    QXXP11_FunctionTable(Library library, const CK_FUNCTION_LIST& entries);
    QXXP11_FunctionTable(const QXXP11_FunctionTable&) = delete;
    QXXP11_FunctionTable& operator=(const QXXP11_FunctionTable&) = delete;
    ~QXXP11_FunctionTable();

    /// Calls one entry point inside the lock: `call(&CK_FUNCTION_LIST::C_Logout, session)`.
    template <class... Parameters>
    CK_RV call(CK_RV (*CK_FUNCTION_LIST::*entry)(Parameters...),
               std::type_identity_t<Parameters>... arguments) const {
        const auto lock = lockModules();
        if (finalised_) return CKR_CRYPTOKI_NOT_INITIALIZED;
        return entries_.*entry ? (entries_.*entry)(arguments...) : CKR_FUNCTION_NOT_SUPPORTED;
    }

    /// Calls C_Finalize and unloads the module. No table of that module reaches it afterwards: once it is
    /// initialised again, the old session handles would name someone else's sessions, maybe on another card.
    CK_RV finalise();

private:
    Library library_;
    CK_FUNCTION_LIST entries_;
    bool finalised_ = false;
    QXXP11_FunctionTable* next_;
};

}  // namespace vela
