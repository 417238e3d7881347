/*
 * Holds what the coding templates share without being templates themselves: the logged refusal of
 * data that OpenSSL could not decode, a stub that fails, and the choice between an armour label
 * and none.
 */
#include "toolkit/core/asn1_method.h"

#include "support/log.h"
#include "toolkit/core/error_queue.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCryptASN1Method";

}  // namespace

int undecodable(CallSite site) {
    logAt(kLogDebug, LogTiming::kPlain, kLogSource, site, "error %d '%s'", lastErrorReason(),
          lastErrorText().c_str());
    return kMalformedData;
}

int qxxCrypt_ASN1_Fail() {
    return kCallFailed;
}

const char* labelIfAsked(const void* extra, const char* label) {
    return extra && *static_cast<const int*>(extra) != 0 ? label : nullptr;
}

}  // namespace vela
