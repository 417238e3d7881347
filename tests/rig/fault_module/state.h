// What a test and the fault module share. It lives in a named block of memory that the test holds, so that it
// outlasts each load of the module, and reaches child processes of either architecture.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

// clang-format off
/// The entry points that the module has; the rest of its function list is NULL.
#define VELA_FAULT_FUNCTIONS(X) \
    X(C_GetFunctionList) X(C_Initialize) X(C_Finalize) X(C_GetSlotList) X(C_GetSlotInfo) X(C_GetTokenInfo) \
    X(C_OpenSession) X(C_CloseSession) X(C_GetSessionInfo) X(C_Login) X(C_Logout) \
    X(C_CreateObject) X(C_GetAttributeValue) X(C_FindObjectsInit) X(C_FindObjects) X(C_FindObjectsFinal) \
    X(C_EncryptInit) X(C_Encrypt) X(C_EncryptUpdate) X(C_EncryptFinal) \
    X(C_DecryptInit) X(C_Decrypt) X(C_DecryptUpdate) X(C_DecryptFinal) \
    X(C_SignInit) X(C_Sign) X(C_SignUpdate) X(C_VerifyRecoverInit) X(C_VerifyRecover) X(C_DeriveKey)
// clang-format on

namespace vela::rig {

/// The environment variable that holds the name of the block.
inline constexpr char kFaultStateVariable[] = "VELA_FAULT_MODULE";

#define VELA_FUNCTION_NAME(name) std::string_view{#name},
inline constexpr std::array kFaultFunctions{VELA_FAULT_FUNCTIONS(VELA_FUNCTION_NAME)};
#undef VELA_FUNCTION_NAME

/// The size of kFaultFunctions for a name that is not among them.
constexpr int faultFunctionIndex(std::string_view name) {
    return static_cast<int>(std::ranges::find(kFaultFunctions, name) - kFaultFunctions.begin());
}

/// No mechanism, and no attribute.
inline constexpr std::uint32_t kNothing = 0xFFFFFFFF;

/// How the card behaves. A test may change it at any time.
struct CardSettings {
    static constexpr int kPinTries = 3;

    /// The slots with a token. All hold the same card, whose serial number in the second is "SECOND".
    int slots = 1;
    /// A wrong PIN takes one and the right one restores them; at 0 the PIN is locked. Sessions report it in
    /// ulDeviceError.
    int pinTriesLeft = kPinTries;
    /// Unless its first byte is NUL, the serial number in the first slot, byte for byte.
    std::array<char, 16> serialNumber{};

    bool ecdsaInDer = false;
    /// Answered with `refusal`. With CKM_ECDH1_DERIVE, the card has ECDH as mechanism 0x1043.
    std::uint32_t missingMechanism = kNothing;
    /// Unless 0, ECDH takes the peer's point only in the form that has this length.
    std::uint32_t ecdhPointLength = 0;
    /// The length of this attribute is reported as `oddLength`, with CKR_OK.
    std::uint32_t oddAttribute = kNothing;
    std::uint32_t oddLength = kNothing;
    /// The answer to `missingMechanism`: CKR_MECHANISM_INVALID, or another code by which cards forbid it.
    std::uint32_t refusal = 0x70;
};

/// What the card was last asked.
struct CardRequests {
    int slotIndex = -1;                  ///< Of C_OpenSession.
    std::array<char, 512> pin{};         ///< NUL-terminated.
    std::uint32_t mechanism = kNothing;  ///< Also one that was refused.
    std::uint32_t hash = kNothing;       ///< Of OAEP or PSS, as is the next.
    std::uint32_t maskGenerator = kNothing;
};

/// Calls are counted from 1; those from `first` to `last` fail.
struct Fault {
    int first = 0;
    int last = 0;
    std::uint32_t value = 0;

    bool strikes(int call) const { return call >= first && call <= last; }
};

struct CallCounter {
    std::atomic<int> calls{0};
    Fault fault;
};

/// An attribute of a template as it was handed over; the value only when it was input, and in part.
struct RecordedAttribute {
    std::uint32_t type = 0;
    std::uint32_t length = 0;  ///< kNothing for one without a buffer.
    std::array<std::uint8_t, 32> value{};
};

/// One call, as a replay needs it: the numbers in the order of the arguments, and what the pointers held.
struct RecordedCall {
    int function = 0;
    std::array<std::uint32_t, 4> numbers{};
    int numberCount = 0;
    std::uint32_t mechanism = kNothing;
    std::uint32_t outputLength = kNothing;  ///< What *length held on entry, for an output with a length.
    bool hasOutput = false;                 ///< Whether that output had a buffer.
    std::array<RecordedAttribute, 6> attributes{};
    int attributeCount = 0;
};

/// While `on`, each call that reaches the module is written here, up to the capacity.
struct Recording {
    std::atomic<bool> on{false};
    std::atomic<int> count{0};
    std::array<RecordedCall, 96> calls{};
};

struct FaultState {
    CardSettings settings;
    Recording recording;
    CardRequests last;
    CallCounter all;
    std::array<CallCounter, kFaultFunctions.size()> byFunction;
    std::atomic<int> loads{0};
    std::atomic<int> openSessions{0};
    std::atomic<int> initialisations{0};
    std::atomic<int> overlaps{0};
};

}  // namespace vela::rig
