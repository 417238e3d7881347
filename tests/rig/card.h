#pragma once

#include <string>
#include <string_view>

#include "rig/files.h"

namespace vela::rig {

/// A private copy of one of the cards of scripts/make-fixtures, inserted for the length of the scope.
/// SoftHSM looks for it in `C_Initialize`, so make the card first and finalise the module before it goes.
///
/// SoftHSM lists two slots, and both report a token as present. The first is the card, labelled with its
/// name, under a large random slot ID. The second, ID 1, holds a blank token without `CKF_TOKEN_INITIALIZED`,
/// on which no session opens.
class Card {
public:
    /// The user PIN of every card.
    static constexpr char kPin[] = "12345678";

    /// `name` is a folder of the fixtures' cards/, such as "citizen" or "ec256".
    explicit Card(std::string_view name = "citizen");
    ~Card();

    /// The full Windows path of the SoftHSM DLL, for `LoadLibrary`.
    static std::string modulePath();

    /// The file that SOFTHSM2_CONF names. With it, the host's `pkcs11-tool` sees the same card.
    std::string configPath() const { return dir_ / "softhsm2.conf"; }

private:
    TempDir dir_;
};

}  // namespace vela::rig
