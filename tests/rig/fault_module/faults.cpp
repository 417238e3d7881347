#include "rig/fault_module/faults.h"

#include <windows.h>

#include <p11-kit/pkcs11.h>

#include <new>
#include <stdexcept>

#include "rig/files.h"

namespace vela::rig {
namespace {

void arm(CallCounter& counter, int nth, int times, std::uint32_t value) {
    const int first = counter.calls + nth;
    counter.fault = {first, times == Faults::kForever ? times : first + times - 1, value};
}

void disarm(CallCounter& counter) {
    counter.fault = {};
    counter.calls = 0;
}

}  // namespace

Faults::Faults() {
    static int made = 0;
    const std::string name =
        "vela-faults-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
    block_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(FaultState),
                                name.c_str());
    void* view = MapViewOfFile(block_, FILE_MAP_WRITE, 0, 0, 0);
    if (!view) throw std::runtime_error("cannot share memory with the fault module");
    state_ = new (view) FaultState;
    SetEnvironmentVariableA(kFaultStateVariable, name.c_str());
}

Faults::~Faults() {
    SetEnvironmentVariableA(kFaultStateVariable, nullptr);
    UnmapViewOfFile(state_);
    CloseHandle(block_);
}

std::string Faults::modulePath() {
    return windowsPath(VELA_FAULT_MODULE_DLL);
}

void Faults::pullCardAt(int nth) {
    failCall(nth, CKR_DEVICE_REMOVED, kForever);
}

void Faults::failCall(int nth, std::uint32_t value, int times) {
    arm(state_->all, nth, times, value);
}

void Faults::fail(std::string_view function, std::uint32_t value, int nth, int times) {
    arm(counterOf(function), nth, times, value);
}

void Faults::reset() {
    disarm(state_->all);
    std::ranges::for_each(state_->byFunction, disarm);
    state_->loads = 0;
}

void Faults::startRecording() {
    state_->recording.count = 0;
    state_->recording.on = true;
}

std::vector<RecordedCall> Faults::stopRecording() {
    Recording& recording = state_->recording;
    recording.on = false;
    if (recording.count >= static_cast<int>(recording.calls.size()))
        throw std::runtime_error("the recording is full");
    return {recording.calls.begin(), recording.calls.begin() + recording.count};
}

CallCounter& Faults::counterOf(std::string_view function) const {
    return state_->byFunction.at(faultFunctionIndex(function));
}

}  // namespace vela::rig
