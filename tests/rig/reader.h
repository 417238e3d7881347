#pragma once

#include <cstdint>

namespace vela::rig {

/// The WinSCard stand-in has one reader. For the length of this scope, one of its calls gives another answer.
class ReaderFault {
public:
    // Each call takes its answer, in hex, from a variable of the environment.
    static constexpr char kEstablishContext[] = "VELA_SCARD_ESTABLISH_CONTEXT";
    static constexpr char kListReaders[] = "VELA_SCARD_LIST_READERS";  ///< An answer of 0 lists nothing.

    /// No reader.
    ReaderFault();
    ReaderFault(const char* call, std::uint32_t answer);
    ~ReaderFault();
    ReaderFault(const ReaderFault&) = delete;
    ReaderFault& operator=(const ReaderFault&) = delete;

private:
    const char* call_;
};

}  // namespace vela::rig
