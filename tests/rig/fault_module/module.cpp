// A Cryptoki module in front of SoftHSM that plays what SoftHSM cannot. rig::Faults drives it.

#include <windows.h>

#define CRYPTOKI_EXPORTS
#include <p11-kit/pkcs11.h>

#include <cstring>
#include <string>
#include <vector>

#include "rig/fault_module/state.h"

namespace vela::rig {
namespace {

constexpr CK_SLOT_ID kFirstSlot = 10;
constexpr CK_MECHANISM_TYPE kOtherEcdhMechanism = 0x1043;

FaultState ownState;
FaultState* state = &ownState;

// SoftHSM is loaded from C_Initialize to C_Finalize.
HMODULE softHsm = nullptr;
CK_FUNCTION_LIST* card = nullptr;
CK_SLOT_ID cardSlot = 0;
bool hasCard = false;
CK_MECHANISM_TYPE signingMechanism = 0;
CK_MECHANISM_TYPE recoveryMechanism = 0;
std::atomic<int> callsInside{0};

void attachState() {
    char name[MAX_PATH];
    if (!GetEnvironmentVariableA(kFaultStateVariable, name, MAX_PATH)) return;
    HANDLE block = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!block) return;
    if (void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0)) state = static_cast<FaultState*>(view);
    ++state->loads;
    CloseHandle(block);
}

void detachState() {
    if (state != &ownState) UnmapViewOfFile(state);
}

template <std::size_t Size>
void setText(CK_UTF8CHAR (&field)[Size], std::string_view text) {
    std::memset(field, ' ', Size);
    std::memcpy(field, text.data(), std::min(text.size(), Size));
}

CK_RV checkSlot(CK_SLOT_ID slot) {
    return slot - kFirstSlot < static_cast<CK_ULONG>(state->settings.slots) ? CKR_OK : CKR_SLOT_ID_INVALID;
}

CK_RV checkMechanism(const CK_MECHANISM& mechanism) {
    state->last.mechanism = mechanism.mechanism;
    if (mechanism.mechanism == CKM_RSA_PKCS_OAEP || mechanism.mechanism == CKM_RSA_PKCS_PSS) {
        // The parameters of the two begin alike.
        const auto* parameters = static_cast<const CK_RSA_PKCS_PSS_PARAMS*>(mechanism.pParameter);
        state->last.hash = parameters->hashAlg;
        state->last.maskGenerator = parameters->mgf;
    }
    return mechanism.mechanism == state->settings.missingMechanism ? state->settings.refusal : CKR_OK;
}

/// Finds the one token that has been set up; SoftHSM lists a blank one too.
void findCard() {
    CK_SLOT_ID slots[8];
    CK_ULONG count = 0;
    card->C_GetSlotList(CK_TRUE, nullptr, &count);
    if (count > std::size(slots) || card->C_GetSlotList(CK_TRUE, slots, &count) != CKR_OK) count = 0;
    hasCard = false;
    for (CK_ULONG i = 0; i < count && !hasCard; ++i) {
        CK_TOKEN_INFO token{};
        card->C_GetTokenInfo(slots[i], &token);
        hasCard = token.flags & CKF_TOKEN_INITIALIZED;
        cardSlot = slots[i];
    }
}

std::string derValue(char tag, const std::string& content) {
    return tag + std::string(content.size() < 0x80 ? "" : "\x81") + static_cast<char>(content.size()) +
           content;
}

std::string derInteger(std::string bytes) {
    bytes.erase(0, bytes.find_first_not_of('\0'));
    if (bytes[0] & 0x80) bytes.insert(0, 1, '\0');
    return derValue(0x02, bytes);
}

CK_RV answer(std::string_view bytes, CK_BYTE* out, CK_ULONG* length) {
    const CK_ULONG capacity = *length;
    *length = static_cast<CK_ULONG>(bytes.size());
    if (bytes.size() > capacity) return CKR_BUFFER_TOO_SMALL;
    std::memcpy(out, bytes.data(), bytes.size());
    return CKR_OK;
}

/// The entry points that do more than pass the call on.
struct Played {
    static CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list);

    static CK_RV C_Initialize(void* arguments) {
        if (card) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
        softHsm = LoadLibraryA(VELA_SOFTHSM_DLL);
        void* entry = reinterpret_cast<void*>(GetProcAddress(softHsm, "C_GetFunctionList"));
        if (!entry) return CKR_GENERAL_ERROR;
        reinterpret_cast<CK_C_GetFunctionList>(entry)(&card);
        ++state->initialisations;
        const CK_RV rv = card->C_Initialize(arguments);
        if (rv == CKR_OK) findCard();
        if (rv != CKR_OK) C_Finalize(nullptr);
        return rv;
    }

    static CK_RV C_Finalize(void* reserved) {
        const CK_RV rv = card->C_Finalize(reserved);
        card = nullptr;
        FreeLibrary(softHsm);
        --state->initialisations;
        return rv;
    }

    static CK_RV C_GetSlotList(CK_BBOOL, CK_SLOT_ID* slots, CK_ULONG* count) {
        const CK_ULONG capacity = *count;
        *count = hasCard ? state->settings.slots : 0;
        if (slots && capacity < *count) return CKR_BUFFER_TOO_SMALL;
        for (CK_ULONG i = 0; slots && i < *count; ++i) slots[i] = kFirstSlot + i;
        return CKR_OK;
    }

    static CK_RV C_GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO* info) {
        if (const CK_RV rv = checkSlot(slot)) return rv;
        const CK_RV rv = card->C_GetSlotInfo(cardSlot, info);
        setText(info->slotDescription, "Reader " + std::to_string(slot - kFirstSlot));
        return rv;
    }

    static CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
        if (const CK_RV rv = checkSlot(slot)) return rv;
        const CK_RV rv = card->C_GetTokenInfo(cardSlot, info);
        const auto& serial = state->settings.serialNumber;
        if (serial[0]) setText(info->serialNumber, {serial.data(), serial.size()});
        if (slot != kFirstSlot) setText(info->serialNumber, "SECOND");
        setText(info->utcTime, "2020032410000000");
        return rv;
    }

    static CK_RV C_OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, void* application, CK_NOTIFY notify,
                               CK_SESSION_HANDLE* session) {
        if (const CK_RV rv = checkSlot(slot)) return rv;
        state->last.slotIndex = static_cast<int>(slot - kFirstSlot);
        const CK_RV rv = card->C_OpenSession(cardSlot, flags, application, notify, session);
        if (rv == CKR_OK) ++state->openSessions;
        return rv;
    }

    static CK_RV C_CloseSession(CK_SESSION_HANDLE session) {
        const CK_RV rv = card->C_CloseSession(session);
        if (rv == CKR_OK) --state->openSessions;
        return rv;
    }

    static CK_RV C_GetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO* info) {
        const CK_RV rv = card->C_GetSessionInfo(session, info);
        info->ulDeviceError = state->settings.pinTriesLeft;
        return rv;
    }

    static CK_RV C_Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG length) {
        auto& seen = state->last.pin = {};
        std::memcpy(seen.data(), pin, std::min<std::size_t>(length, seen.size() - 1));
        int& triesLeft = state->settings.pinTriesLeft;
        if (triesLeft == 0) return CKR_PIN_LOCKED;
        const CK_RV rv = card->C_Login(session, user, pin, length);
        if (rv == CKR_PIN_INCORRECT) --triesLeft;
        if (rv == CKR_OK) triesLeft = CardSettings::kPinTries;
        return rv;
    }

    static CK_RV C_GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                     CK_ATTRIBUTE* attributes, CK_ULONG count) {
        const CK_RV rv = card->C_GetAttributeValue(session, object, attributes, count);
        for (CK_ULONG i = 0; i < count; ++i) {
            if (attributes[i].type == state->settings.oddAttribute)
                attributes[i].ulValueLen = state->settings.oddLength;
        }
        return rv;
    }

    static CK_RV C_EncryptInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
        if (const CK_RV rv = checkMechanism(*mechanism)) return rv;
        return card->C_EncryptInit(session, mechanism, key);
    }

    static CK_RV C_DecryptInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
        if (const CK_RV rv = checkMechanism(*mechanism)) return rv;
        return card->C_DecryptInit(session, mechanism, key);
    }

    static CK_RV C_SignInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
        if (const CK_RV rv = checkMechanism(*mechanism)) return rv;
        signingMechanism = mechanism->mechanism;
        return card->C_SignInit(session, mechanism, key);
    }

    static CK_RV C_Sign(CK_SESSION_HANDLE session, CK_BYTE* in, CK_ULONG inLength, CK_BYTE* out,
                        CK_ULONG* length) {
        const CK_ULONG capacity = *length;
        const CK_RV rv = card->C_Sign(session, in, inLength, out, length);
        if (rv != CKR_OK || !out || signingMechanism != CKM_ECDSA || !state->settings.ecdsaInDer) return rv;
        const std::string r(out, out + *length / 2);
        const std::string s(out + *length / 2, out + *length);
        *length = capacity;
        return answer(derValue(0x30, derInteger(r) + derInteger(s)), out, length);
    }

    // Recovery is the raw public operation, less the padding.
    static CK_RV C_VerifyRecoverInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism,
                                     CK_OBJECT_HANDLE key) {
        if (const CK_RV rv = checkMechanism(*mechanism)) return rv;
        recoveryMechanism = mechanism->mechanism;
        if (recoveryMechanism != CKM_RSA_PKCS && recoveryMechanism != CKM_RSA_X_509)
            return CKR_MECHANISM_INVALID;
        CK_MECHANISM raw{CKM_RSA_X_509, nullptr, 0};
        return card->C_EncryptInit(session, &raw, key);
    }

    static CK_RV C_VerifyRecover(CK_SESSION_HANDLE session, CK_BYTE* in, CK_ULONG inLength, CK_BYTE* out,
                                 CK_ULONG* length) {
        std::vector<CK_BYTE> buffer(1024);
        auto size = static_cast<CK_ULONG>(buffer.size());
        if (const CK_RV rv = card->C_Encrypt(session, in, inLength, buffer.data(), &size)) return rv;
        const std::string block(buffer.data(), buffer.data() + size);
        if (recoveryMechanism == CKM_RSA_X_509) return answer(block, out, length);
        const std::size_t end = block.find_first_not_of('\xFF', 2);
        if (block[0] != 0 || block[1] != 1 || end == block.npos || block[end] != 0)
            return CKR_SIGNATURE_INVALID;
        return answer(block.substr(end + 1), out, length);
    }

    static CK_RV C_DeriveKey(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key,
                             CK_ATTRIBUTE* attributes, CK_ULONG count, CK_OBJECT_HANDLE* derived) {
        if (const CK_RV rv = checkMechanism(*mechanism)) return rv;
        const CardSettings& settings = state->settings;
        if (mechanism->mechanism == kOtherEcdhMechanism && settings.missingMechanism != CKM_ECDH1_DERIVE) {
            return CKR_MECHANISM_INVALID;
        }
        auto parameters = *static_cast<CK_ECDH1_DERIVE_PARAMS*>(mechanism->pParameter);
        std::vector<CK_BYTE> point(parameters.pPublicData,
                                   parameters.pPublicData + parameters.ulPublicDataLen);
        if (settings.ecdhPointLength && point.size() != settings.ecdhPointLength)
            return CKR_MECHANISM_PARAM_INVALID;
        // The two coordinates alone, which SoftHSM does not take.
        if (settings.ecdhPointLength && point.size() % 2 == 0) point.insert(point.begin(), 0x04);
        parameters.pPublicData = point.data();
        parameters.ulPublicDataLen = static_cast<CK_ULONG>(point.size());
        CK_MECHANISM standard{CKM_ECDH1_DERIVE, &parameters, sizeof parameters};
        return card->C_DeriveKey(session, &standard, key, attributes, count, derived);
    }
};

void recordArgument(RecordedCall& call, CK_ULONG number) {
    if (call.numberCount < static_cast<int>(call.numbers.size())) call.numbers[call.numberCount++] = number;
}
void recordArgument(RecordedCall& call, CK_MECHANISM* mechanism) {
    if (mechanism) call.mechanism = mechanism->mechanism;
}
void recordArgument(RecordedCall& call, CK_ULONG* length) {
    if (length) call.outputLength = static_cast<std::uint32_t>(*length);
}
void recordArgument(RecordedCall& call, CK_BYTE* bytes) {
    call.hasOutput = bytes != nullptr;
}
/// A template is written down whole by `record`, once its count is known.
template <class Other>
void recordArgument(RecordedCall&, const Other&) {}

void recordTemplate(RecordedCall& call, const CK_ATTRIBUTE* attributes, CK_ULONG count) {
    call.attributeCount = static_cast<int>(std::min<std::size_t>(count, call.attributes.size()));
    for (int i = 0; i < call.attributeCount; ++i) {
        RecordedAttribute& kept = call.attributes[i];
        kept.type = static_cast<std::uint32_t>(attributes[i].type);
        kept.length = attributes[i].pValue ? static_cast<std::uint32_t>(attributes[i].ulValueLen) : kNothing;
        if (attributes[i].pValue) {
            std::memcpy(kept.value.data(), attributes[i].pValue,
                        std::min<std::size_t>(attributes[i].ulValueLen, kept.value.size()));
        }
    }
}

/// Writes the call down while a recording runs. The PIN is not kept.
template <class... Arguments>
void record(int function, Arguments... arguments) {
    Recording& recording = state->recording;
    if (!recording.on || recording.count >= static_cast<int>(recording.calls.size())) return;
    RecordedCall& call = recording.calls[recording.count++] = {};
    call.function = function;
    (recordArgument(call, arguments), ...);
    if constexpr ((std::is_same_v<Arguments, CK_ATTRIBUTE*> || ...)) {
        const CK_ATTRIBUTE* attributes = nullptr;
        CK_ULONG count = 0;
        bool afterTemplate = false;
        const auto find = [&](auto argument) {
            if constexpr (std::is_same_v<decltype(argument), CK_ATTRIBUTE*>) {
                attributes = argument;
                afterTemplate = true;
            } else if constexpr (std::is_same_v<decltype(argument), CK_ULONG>) {
                if (afterTemplate) count = argument;
                afterTemplate = false;
            }
        };
        (find(arguments), ...);
        if (attributes) recordTemplate(call, attributes, count);
    }
}

/// Counts a call, and gives the value with which it is to fail, if any.
CK_RV count(int function) {
    CallCounter& own = state->byFunction[function];
    const int ownCall = ++own.calls;
    if (state->all.fault.strikes(++state->all.calls)) return state->all.fault.value;
    return own.fault.strikes(ownCall) ? own.fault.value : CKR_OK;
}

/// Whether the function ends something, which it then does even as it fails: a pulled card keeps nothing
/// open.
constexpr bool ends(std::string_view name) {
    constexpr std::string_view kEnding[] = {"C_Finalize", "C_CloseSession", "C_FindObjectsFinal", "C_Sign",
                                            "C_Encrypt",  "C_Decrypt",      "C_VerifyRecover"};
    return std::ranges::find(kEnding, name) != std::end(kEnding);
}

template <class Body>
CK_RV enter(int function, Body body) {
    if (++callsInside > 1) ++state->overlaps;
    const std::string_view name = kFaultFunctions[function];
    const CK_RV fault = count(function);
    CK_RV rv = CKR_CRYPTOKI_NOT_INITIALIZED;
    const bool ready = card || name == "C_GetFunctionList" || name == "C_Initialize";
    if (ready && (fault == CKR_OK || ends(name))) rv = body();
    --callsInside;
    return fault != CKR_OK ? fault : rv;
}

#define VELA_ENTRY(name)                                           \
    list.name = [](auto... arguments) {                            \
        record(faultFunctionIndex(#name), arguments...);           \
        return enter(                                              \
            faultFunctionIndex(#name), [&]<class Own = Played>() { \
                if constexpr (requires { Own::name; })             \
                    return Own::name(arguments...);                \
                else                                               \
                    return card->name(arguments...);               \
            });                                                    \
    };

CK_FUNCTION_LIST functions = [] {
    CK_FUNCTION_LIST list{};
    list.version = {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR};
    VELA_FAULT_FUNCTIONS(VELA_ENTRY)
    return list;
}();

CK_RV Played::C_GetFunctionList(CK_FUNCTION_LIST** list) {
    *list = &functions;
    return CKR_OK;
}

}  // namespace
}  // namespace vela::rig

CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
    return vela::rig::functions.C_GetFunctionList(list);
}

// A file counts as a module only if it exports these two as well.

CK_RV C_CreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count,
                     CK_OBJECT_HANDLE* object) {
    return vela::rig::functions.C_CreateObject(session, attributes, count, object);
}

CK_RV C_SignUpdate(CK_SESSION_HANDLE session, CK_BYTE* part, CK_ULONG length) {
    return vela::rig::functions.C_SignUpdate(session, part, length);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) vela::rig::attachState();
    if (reason == DLL_PROCESS_DETACH) vela::rig::detachState();
    return TRUE;
}
