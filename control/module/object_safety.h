// What the control tells a browser that asks whether a page may script it.
#pragma once

#include <windows.h>

#include <objsafe.h>

#include "control/module/com.h"

namespace vela {

/// Safe for untrusted callers, whatever the page; not for initialisation from untrusted data.
class ObjectSafety : public IObjectSafety {
public:
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID id, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID id, DWORD mask, DWORD enabled) override;

private:
    bool implements(REFIID id);

    DWORD enabled_ = 0;
};

}  // namespace vela
