/*
 * Takes a named mutex for a scope; when creation fails or the wait runs out, held_ stays empty and
 * nothing is released.
 */
#include "control/methods/named_lock.h"

namespace vela {

NamedLock::NamedLock(Mutex mutex, DWORD waitMs) {
    if (mutex == Mutex::kNone) return;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    handle_.reset(CreateMutexW(&inheritable, FALSE, mutex == Mutex::kToken ? L"QXVELA" : L"PWVELA"));
    if (!handle_) return;
    const DWORD outcome = WaitForSingleObject(handle_.get(), waitMs);
    // An abandoned mutex belongs to the waiter too, so it must also be released.
    if (outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED) held_.reset(handle_.get());
}

}  // namespace vela
