#include "qxcapi/failure.h"

#include <windows.h>

#include "support/bytes.h"
#include "support/log.h"

namespace vela {
namespace {

void logCall(const char* source, const char* call, DWORD error, CallSite site) {
    qxlog_print(kLogError, "%s:%d:\n%.*s:%s:%lx", source, site.line(), lengthOf(site.function()),
                site.function().data(), call, error);
}

}  // namespace

int callFailed(const char* source, const char* call, CallSite site) {
    const DWORD error = GetLastError();
    logCall(source, call, error, site);
    SetLastError(error);
    return kCallFailed;
}

int checkStatus(const char* source, const char* call, long status, CallSite site) {
    if (status == ERROR_SUCCESS) return kOk;
    logCall(source, call, status, site);
    return kCallFailed;
}

void logFailure(const char* source, const char* text, CallSite site) {
    qxlog_print(kLogError, "%s:%d:\n%.*s:%s", source, site.line(), lengthOf(site.function()),
                site.function().data(), text);
}

}  // namespace vela
