/*
 * Passes a PIN to the provider that holds a private key and turns a card's refusal into the
 * toolkit's codes. One flag for the whole process records that a provider has accepted a call, and
 * later PINs are then skipped.
 */
#include "qxcapi/pin.h"

#include <atomic>

#include "qxcapi/failure.h"
#include "qxcapi/key_record.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";

std::atomic<bool> pinGiven{false};

}  // namespace

int QXXCAPI_SetPrivateKeyPin(const QXXCAPIHandle* hKey, const char* pin, unsigned flags) {
    // This comes before the handle is checked, so an empty PIN gives kOk even with a NULL handle.
    if (textOf(pin).empty()) return kOk;
    const QXXCAPI_KeyRecord* record = nullptr;
    QX_TRY(unwrap(hKey, kCapiPrivateKey, record));
    const bool forget = flags & kCapiForgetPin;
    if (pinGiven && !forget) return kOk;

    const DWORD parameter = record->keySpec == AT_SIGNATURE ? PP_SIGNATURE_PIN : PP_KEYEXCHANGE_PIN;
    const auto* value = forget ? nullptr : reinterpret_cast<const BYTE*>(pin);
    if (!CryptSetProvParam(record->provider, parameter, value, 0)) {
        callFailed(kLogSource, "CryptSetProvParam");
        return pinErrorCode(GetLastError(), kCallFailed);
    }
    pinGiven = true;
    return kOk;
}

int pinErrorCode(std::uint32_t systemError, int otherwise) {
    // The SCARD constants are signed HRESULTs while GetLastError returns an unsigned value, hence
    // the cast.
    switch (static_cast<HRESULT>(systemError)) {
        case SCARD_W_WRONG_CHV: return kWrongPassword;
        case SCARD_W_CHV_BLOCKED: return kPinBlocked;
        default: return otherwise;
    }
}

}  // namespace vela
