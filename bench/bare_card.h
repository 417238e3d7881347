#pragma once

#include <windows.h>

#include <p11-kit/pkcs11.h>

#include <vector>

#include "rig/fault_module/state.h"
#include "support/library.h"

namespace vela::bench {

/// A logged-in session with the card's module, by the fewest Cryptoki calls. A failure throws.
class BareCard {
public:
    BareCard();
    ~BareCard();

    CK_OBJECT_HANDLE findKey();
    /// Its type, modulus and exponent.
    void readKey(CK_OBJECT_HANDLE key);
    void sign(CK_OBJECT_HANDLE key);

private:
    Library module_;
    CK_FUNCTION_LIST* card_ = nullptr;
    CK_SESSION_HANDLE session_ = CK_INVALID_HANDLE;
};

/// Makes the recorded calls again, straight into the card's module and in their order, with the same slots,
/// templates, mechanisms and lengths: the least that the recorded flow could cost. A failed login or
/// signature throws.
void replay(const std::vector<rig::RecordedCall>& calls);

}  // namespace vela::bench
