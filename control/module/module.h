// The COM server as a whole.
#pragma once

#include <atomic>

#include "control/module/com.h"

namespace vela {

/// Counts what keeps the DLL loaded, and hands out the factory of its one class.
class CYQXQXVELACryptDRUModule {
public:
    ULONG lock() { return ++locks_; }
    ULONG unlock() { return --locks_; }
    bool isLocked() const { return locks_ != 0; }

    static HRESULT getClassObject(REFCLSID classId, REFIID interfaceId, void** out);

private:
    std::atomic<ULONG> locks_{0};
};

extern constinit CYQXQXVELACryptDRUModule theModule;

/// Keeps the DLL loaded for as long as it lives.
class ModuleLock {
public:
    ModuleLock() { theModule.lock(); }
    ~ModuleLock() { theModule.unlock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace vela
