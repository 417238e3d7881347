#include "pkcs11/session_call.h"

#include "support/log.h"

namespace vela {

CK_RV reported(const char* what, CK_RV rv, CallSite site) {
    if (rv != CKR_OK) logAt(kLogError, LogTiming::kPlain, kLayerLogSource, site, "%s %lX", what, rv);
    return rv;
}

}  // namespace vela
