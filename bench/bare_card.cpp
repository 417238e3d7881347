/*
 * Drives the card's Cryptoki module directly, through the function table that its
 * C_GetFunctionList gives. BareCard opens and logs in a session as it is constructed; findKey then
 * yields a handle that readKey and sign use in that same session, and the destructor ends it.
 * replay needs no BareCard: it loads the module itself and turns the recorded calls back into real
 * ones, rebuilding their buffers and session handles on the way. A bad answer becomes an exception
 * wherever the call is wrapped in require.
 */
#include "bare_card.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rig/card.h"

namespace vela::bench {
namespace {

// 256 bytes hold the modulus, and so also a signature, of an RSA key of up to 2048 bits (256 * 8).
constexpr CK_ULONG kKeySize = 256;
constexpr CK_ULONG kDigestInfoSize = 51;

void require(CK_RV rv) {
    if (rv != CKR_OK) throw std::runtime_error("Cryptoki gave " + std::to_string(rv));
}

}  // namespace

BareCard::BareCard() : module_(LoadLibraryA(VELA_MIDDLEWARE_DLL)) {
    if (!module_) throw std::runtime_error("the card's module does not load");
    require(findExport<CK_C_GetFunctionList>(module_.get(), "C_GetFunctionList")(&card_));
    require(card_->C_Initialize(nullptr));
    // There is room for one slot, so if two slots hold a token the module answers
    // CKR_BUFFER_TOO_SMALL and the constructor throws.
    CK_SLOT_ID slot = 0;
    CK_ULONG slots = 1;
    require(card_->C_GetSlotList(CK_TRUE, &slot, &slots));
    require(card_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session_));
    std::string pin = rig::Card::kPin;
    require(card_->C_Login(session_, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(pin.data()),
                           static_cast<CK_ULONG>(pin.size())));
}

BareCard::~BareCard() {
    // The answers are dropped because an exception that leaves a destructor ends the program.
    // module_ is destroyed after this body, so card_ can still be used here.
    card_->C_CloseSession(session_);
    card_->C_Finalize(nullptr);
}

CK_OBJECT_HANDLE BareCard::findKey() {
    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    CK_BYTE id = 1;
    CK_ATTRIBUTE wanted[] = {{CKA_CLASS, &keyClass, sizeof keyClass}, {CKA_ID, &id, sizeof id}};
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
    CK_ULONG found = 0;
    require(card_->C_FindObjectsInit(session_, wanted, std::size(wanted)));
    require(card_->C_FindObjects(session_, &key, 1, &found));
    // A session holds one search at a time: left open, this one would make the next
    // C_FindObjectsInit fail. If nothing matched, key is still CK_INVALID_HANDLE.
    require(card_->C_FindObjectsFinal(session_));
    return key;
}

void BareCard::readKey(CK_OBJECT_HANDLE key) {
    CK_KEY_TYPE type = 0;
    CK_BYTE modulus[kKeySize];
    CK_BYTE exponent[kKeySize];
    CK_ATTRIBUTE wanted[] = {{CKA_KEY_TYPE, &type, sizeof type},
                             {CKA_MODULUS, modulus, kKeySize},
                             {CKA_PUBLIC_EXPONENT, exponent, kKeySize}};
    require(card_->C_GetAttributeValue(session_, key, wanted, std::size(wanted)));
}

void BareCard::sign(CK_OBJECT_HANDLE key) {
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    // CKM_RSA_PKCS pads and signs the bytes as they come, without hashing them, so zeros can take
    // the place of a real DigestInfo.
    CK_BYTE digestInfo[kDigestInfoSize] = {};
    CK_BYTE signature[kKeySize];
    CK_ULONG length = kKeySize;
    require(card_->C_SignInit(session_, &mechanism, key));
    require(card_->C_Sign(session_, digestInfo, kDigestInfoSize, signature, &length));
}

void replay(const std::vector<rig::RecordedCall>& calls) {
    const Library module{LoadLibraryA(VELA_MIDDLEWARE_DLL)};
    if (!module) throw std::runtime_error("the card's module does not load");
    CK_FUNCTION_LIST* card = nullptr;
    require(findExport<CK_C_GetFunctionList>(module.get(), "C_GetFunctionList")(&card));
    // A recorded session stands for the one last opened when the recording first names it.
    std::map<std::uint32_t, CK_SESSION_HANDLE> sessions;
    CK_SESSION_HANDLE lastOpened = CK_INVALID_HANDLE;
    std::string pin = rig::Card::kPin;
    for (const rig::RecordedCall& call : calls) {
        const std::string_view name = rig::kFaultFunctions.at(call.function);
        const auto number = [&](int i) -> CK_ULONG { return call.numbers.at(i); };
        // Say the recording opens a session and then names 7: 7 is tied to the handle just opened.
        // After another open, a first mention of 9 gets the newer handle, while 7 keeps its own.
        const auto session = [&] { return sessions.try_emplace(call.numbers[0], lastOpened).first->second; };
        // The attributes point into these buffers. When the outer vector grows it moves the inner
        // ones, which keep their storage, so the pointers taken earlier stay valid.
        std::vector<std::vector<CK_BYTE>> values;
        std::vector<CK_ATTRIBUTE> attributes;
        for (int i = 0; i < call.attributeCount; ++i) {
            const rig::RecordedAttribute& recorded = call.attributes[i];
            const bool hasValue = recorded.length != rig::kNothing;
            values.emplace_back(recorded.value.begin(), recorded.value.end());
            // Pads or cuts the recorded bytes to the recorded length, so the module gets as much
            // room as it had then. Without a value the pointer is null, which asks for the length.
            values.back().resize(hasValue ? recorded.length : 0);
            attributes.push_back(
                {recorded.type, hasValue ? values.back().data() : nullptr, hasValue ? recorded.length : 0});
        }
        CK_ULONG length = call.outputLength == rig::kNothing ? 0 : call.outputLength;
        // The extra byte keeps data() from being null at length 0, since a null output would turn
        // C_Sign into a question about the length.
        std::vector<CK_BYTE> output(length + 1);
        if (name == "C_GetFunctionList") {
        } else if (name == "C_Initialize") {
            require(card->C_Initialize(nullptr));
        } else if (name == "C_Finalize") {
            card->C_Finalize(nullptr);
        } else if (name == "C_GetSlotList") {
            std::vector<CK_SLOT_ID> slots(length + 1);
            card->C_GetSlotList(CK_TRUE, length ? slots.data() : nullptr, &length);
        } else if (name == "C_GetSlotInfo") {
            CK_SLOT_INFO info;
            card->C_GetSlotInfo(number(0), &info);
        } else if (name == "C_GetTokenInfo") {
            CK_TOKEN_INFO info;
            card->C_GetTokenInfo(number(0), &info);
        } else if (name == "C_OpenSession") {
            require(card->C_OpenSession(number(0), number(1), nullptr, nullptr, &lastOpened));
        } else if (name == "C_CloseSession") {
            card->C_CloseSession(session());
        } else if (name == "C_GetSessionInfo") {
            CK_SESSION_INFO info;
            card->C_GetSessionInfo(session(), &info);
        } else if (name == "C_Login") {
            require(card->C_Login(session(), number(1), reinterpret_cast<CK_UTF8CHAR*>(pin.data()),
                                  static_cast<CK_ULONG>(pin.size())));
        } else if (name == "C_Logout") {
            card->C_Logout(session());
        } else if (name == "C_FindObjectsInit") {
            card->C_FindObjectsInit(session(), attributes.data(), static_cast<CK_ULONG>(attributes.size()));
        } else if (name == "C_FindObjects") {
            std::vector<CK_OBJECT_HANDLE> found(number(1));
            CK_ULONG count = 0;
            card->C_FindObjects(session(), found.data(), number(1), &count);
        } else if (name == "C_FindObjectsFinal") {
            card->C_FindObjectsFinal(session());
        } else if (name == "C_GetAttributeValue") {
            // Session handles are translated, but object handles go in as recorded, here and in
            // C_SignInit, so the module must number its objects as it did during the recording.
            card->C_GetAttributeValue(session(), number(1), attributes.data(),
                                      static_cast<CK_ULONG>(attributes.size()));
        } else if (name == "C_SignInit") {
            CK_MECHANISM mechanism{call.mechanism, nullptr, 0};
            require(card->C_SignInit(session(), &mechanism, number(1)));
        } else if (name == "C_Sign") {
            std::vector<CK_BYTE> in(number(1));
            require(card->C_Sign(session(), in.data(), number(1), call.hasOutput ? output.data() : nullptr,
                                 &length));
        } else {
            throw std::runtime_error("the replay does not make " + std::string{name});
        }
    }
}

}  // namespace vela::bench
