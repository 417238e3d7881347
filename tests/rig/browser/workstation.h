#pragma once

#include <string_view>

#include "rig/card.h"
#include "rig/fault_module/faults.h"

namespace vela::rig {

/// A user's PC: a card in the reader, and the fault module on PATH under a name that the control looks for.
/// SoftHSM itself is there too, as "softhsm2.dll". Make it before the page, which it must outlive.
class Workstation {
public:
    explicit Workstation(std::string_view cardName = "citizen");

    Card card;
    Faults faults;
};

}  // namespace vela::rig
