// What every operation on a session shares. Internal to the layer, whose inner functions give a Cryptoki
// value or a result code, as the body of `mapped` does.
#pragma once

#include "pkcs11/function_table.h"
#include "pkcs11/session.h"
#include "support/bytes.h"
#include "support/call_site.h"

namespace vela {

/// The guard of a public function on a session, which must have a module.
template <class Body>
int withSession(const char* functionName, const QXXP11_Session* session, Body&& body) noexcept {
    return mapped(functionName, [&]() -> CK_RV {
        if (!session) return kBadArgument;
        if (!session->functions) return kP11NoModule;
        return body();
    });
}

/// Calls an entry point whose first argument is the session handle.
template <class Entry, class... Arguments>
CK_RV call(const QXXP11_Session& session, Entry entry, Arguments... arguments) {
    return session.functions->call(entry, session.handle, arguments...);
}

/// Passes a value on, and logs it as an error after `what` unless it is CKR_OK.
CK_RV reported(const char* what, CK_RV rv, CallSite site = {});

/// Cryptoki declares its inputs without const.
inline CK_BYTE* asInput(const void* bytes) {
    return static_cast<CK_BYTE*>(const_cast<void*>(bytes));
}

/// A size as Cryptoki counts it. Throws as toInt does.
template <class Container>
CK_ULONG countOf(const Container& container) {
    return lengthOf(container);
}

}  // namespace vela
