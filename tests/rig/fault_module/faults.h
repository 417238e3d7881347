#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "rig/fault_module/state.h"

namespace vela::rig {

/// Drives the fault module, which stands in front of the inserted rig::Card, for the length of the scope.
/// It reaches every copy of the module, under any file name, that this process or a Windows process started
/// by it loads meanwhile. Without one the module is a plain card in one slot.
class Faults {
public:
    static constexpr int kForever = std::numeric_limits<int>::max();

    Faults();
    ~Faults();
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    /// The full Windows path of the DLL.
    static std::string modulePath();

    CardSettings& settings() { return state_->settings; }
    const CardRequests& last() const { return state_->last; }

    // A call that fails does nothing else, except that it still ends the search, the single-part operation,
    // the session or the use of the module that it was to end.

    /// The `nth` call from now, of whatever function, and all after it fail with CKR_DEVICE_REMOVED.
    /// C_GetFunctionList counts too.
    void pullCardAt(int nth);

    /// The `nth` call from now fails, and as many after it as make up `times`.
    void failCall(int nth, std::uint32_t value, int times = 1);

    /// The same among the calls of one function, such as "C_Sign".
    void fail(std::string_view function, std::uint32_t value, int nth = 1, int times = kForever);

    /// Ends every failure, and counts calls and loads from 0 again. The settings stay.
    void reset();

    /// Writes down every call from now until `stopRecording`, which gives them.
    void startRecording();
    std::vector<RecordedCall> stopRecording();

    int calls() const { return state_->all.calls; }
    int calls(std::string_view function) const { return counterOf(function).calls; }
    /// The attempts, good or bad.
    int logins() const { return calls("C_Login"); }
    /// How often the DLL's entry point ran.
    int loads() const { return state_->loads; }

    /// The sessions that were opened and not closed. C_Finalize does not count as closing them.
    int openSessions() const { return state_->openSessions; }
    /// Whether a C_Initialize still lacks its C_Finalize.
    bool isInitialised() const { return state_->initialisations > 0; }
    /// The calls that came while another thread of their process was inside the module.
    int overlaps() const { return state_->overlaps; }

private:
    CallCounter& counterOf(std::string_view function) const;

    void* block_;
    FaultState* state_;
};

}  // namespace vela::rig
