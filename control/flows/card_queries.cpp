/*
 * Answers single questions about the card, its certificates and its slots. Each function opens a
 * context of its own with QXXVELA_Init, which has to succeed before anything else is asked, and
 * keeps it until it returns. The first step that fails ends the function with its code. Lists,
 * counts and the serial number are handed out after the last such step, so a failure leaves the
 * caller's values alone.
 */
#include "control/flows/card_queries.h"

#include "control/flows/token_session.h"
#include "support/base64.h"
#include "support/text.h"
#include "toolkit/text/national_attributes.h"

namespace vela {
namespace {

std::string withoutPadding(ByteView field) {
    // The length is given because the set starts with a NUL, which would otherwise end it at once.
    constexpr std::string_view kPadding{"\0 \xFF", 3};
    return std::string{trimEnd(textOf(field), kPadding)};
}

bool hasKeyUsage(const QXXP11_Object& certificate, int wanted) {
    HandlePtr hCert;
    int usage = 0;
    // Each wanted bit must be there: 0x90 is not met by a usage of 0x80. A certificate whose usage
    // cannot be read counts as not having it.
    return readKeyUsage(certificate, hCert, usage) == kOk && (usage & wanted) == wanted;
}

}  // namespace

int QXVELA_VerifyPIN(const Pin& pin, int flags, int& failedCount) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXXVELA_Init(context));
    return judgePinOnCard(context, pin, flags, failedCount);
}

int QXVELA_DetectCard(int flags, int& certType) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXXVELA_Init(context));
    QX_TRY(QXXVELA_GetCertKUSign(context.session, flags, context.choice));
    const std::string text = base64Encode(derOf(*context.choice.chosen()), Base64Layout::kLines);
    return velaCertGetCertType(text.c_str(), 0, &certType);
}

int QXVELA_EnumCerts(int flags, std::vector<std::string>& out) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXXVELA_Init(context));
    QX_TRY(QXXVELA_ListCerts(context.session, flags, context.choice.certs));

    std::vector<std::string> texts;
    for (const QXXP11_Object& certificate : context.choice.certs) {
        // With 0 the key usage is not even read, and each listed certificate is taken.
        if (flags != 0 && !hasKeyUsage(certificate, flags)) continue;
        OwnedBlob pem;
        // One certificate that cannot be turned into PEM fails the whole call.
        QX_TRY(certificateAsPem(certificate, pem));
        texts.emplace_back(pem.text());
    }
    out = std::move(texts);
    return kOk;
}

int QXVELA_GetSlotCount(std::vector<std::string>* descriptions, int& count) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXXVELA_Init(context));
    if (descriptions) {
        std::vector<CK_SLOT_INFO> slots;
        QX_TRY(QXXP11_GetSlotInfo(&context.module, &slots));
        descriptions->clear();
        // The description is a field of fixed width, filled up with blanks and without a
        // terminator.
        for (const CK_SLOT_INFO& slot : slots) descriptions->push_back(withoutPadding(slot.slotDescription));
    }
    count = lengthOf(context.module.slots);
    return kOk;
}

int QXVELA_GetSerialNumber(std::string& out) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXXVELA_Init(context));
    CK_TOKEN_INFO token{};
    QX_TRY(QXXP11_GetTokenInfo(&context.module, &token));
    out = withoutPadding(token.serialNumber);
    return kOk;
}

}  // namespace vela
