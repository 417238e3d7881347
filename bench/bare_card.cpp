#include "bare_card.h"

#include <stdexcept>
#include <string>

#include "rig/card.h"

namespace vela::bench {
namespace {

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
    CK_SLOT_ID slot = 0;
    CK_ULONG slots = 1;
    require(card_->C_GetSlotList(CK_TRUE, &slot, &slots));
    require(card_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session_));
    std::string pin = rig::Card::kPin;
    require(card_->C_Login(session_, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(pin.data()),
                           static_cast<CK_ULONG>(pin.size())));
}

BareCard::~BareCard() {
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
    CK_BYTE digestInfo[kDigestInfoSize] = {};
    CK_BYTE signature[kKeySize];
    CK_ULONG length = kKeySize;
    require(card_->C_SignInit(session_, &mechanism, key));
    require(card_->C_Sign(session_, digestInfo, kDigestInfoSize, signature, &length));
}

}  // namespace vela::bench
