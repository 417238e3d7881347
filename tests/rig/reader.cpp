#include "rig/reader.h"

#include <windows.h>

#include <sstream>

namespace vela::rig {

ReaderFault::ReaderFault() : ReaderFault(kListReaders, SCARD_E_NO_READERS_AVAILABLE) {}

ReaderFault::ReaderFault(const char* call, std::uint32_t answer) : call_(call) {
    std::ostringstream text;
    text << std::hex << answer;
    SetEnvironmentVariableA(call_, text.str().c_str());
}

ReaderFault::~ReaderFault() {
    SetEnvironmentVariableA(call_, nullptr);
}

}  // namespace vela::rig
