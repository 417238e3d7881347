#include "control/flows/token_session.h"

#include <winscard.h>

#include <cstdlib>

#include "control/dialogs/password_dialog.h"
#include "control/flows/flow_log.h"
#include "control/flows/settings.h"
#include "support/format.h"
#include "support/library.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kFlowLogSource;

constexpr std::size_t kMaxPinLength = 259;
constexpr int kPinTries = 3;
/// The card tells the tries that are left in these bits of the session's device error.
constexpr CK_ULONG kTriesLeftMask = 0x0F;

int findReader() {
    SCARDCONTEXT context = 0;
    QX_TRY(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context));
    DWORD length = 0;
    const LONG result = SCardListReadersW(context, nullptr, nullptr, &length);
    SCardReleaseContext(context);
    const bool listIsEmpty = result == SCARD_S_SUCCESS && length <= 1;
    return listIsEmpty || result == static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE) ? kNoReader : result;
}

int getTokenInfo(QXXVELA_CONTEXT& context) {
    QX_TRY(CheckReader());
    int result = kP11ModuleNotLoadable;
    const std::vector<std::string> candidates = pkcs11ModuleList();
    // Most of the middleware's files are absent on any one machine: the loads of this walk ask the survey,
    // which looks at each folder once, and it ends with the walk.
    LibrarySurvey survey{candidates};
    for (const std::string& path : candidates) {
        const std::string step = formatText("QXXP11_MTInit '%s'", path.c_str());
        result = timed(step.c_str(), [&] { return QXXP11_MTInit(&context.module, path.c_str(), &survey); });
        if (result == kOk) break;
        // The middleware is there, and has no card.
        if (result == kP11FunctionFailed || result == kP11TokenNotPresent) return kP11TokenNotPresent;
    }
    return result;
}

int refreshSession(QXXP11_Session& session) {
    return QXXP11_GetSessionInfo(&session, nullptr) == kOk ? kOk : kP11SessionHandleInvalid;
}

int askForPin(QXXVELA_CONTEXT& context, int flags, Pin& out) {
    QX_TRY(refreshSession(context.session));
    const auto askedFor = context.session.functions;
    QX_TRY(traced("QXXPasswordDlg", QXXPasswordDlg(flags, kModeSimpleDialog, out)));
    // A script may have put another session in the context meanwhile, with a card that has another PIN.
    return context.session.functions == askedFor ? refreshSession(context.session) : kP11SessionHandleInvalid;
}

int choosePin(QXXVELA_CONTEXT& context, const Pin& given, int flags, Pin& out) {
    if (given.empty()) return askForPin(context, flags, out);
    out = Pin{given.text().substr(0, kMaxPinLength)};
    return kOk;
}

int failedTries(int login, const CK_SESSION_INFO& info) {
    if (login == kP11PinLocked) return kPinTries;
    if (login != kP11PinIncorrect) return 0;
    return std::abs(static_cast<int>(info.ulDeviceError & kTriesLeftMask) - kPinTries);
}

}  // namespace

QXXVELA_CONTEXT::~QXXVELA_CONTEXT() {
    if (module.functions) QXXVELA_Final(*this);
}

int CheckReader() {
    const int result = findReader();
    QX_DEBUG("%X", result);
    return result;
}

int QXXVELA_Init(QXXVELA_CONTEXT& context) {
    if (context.module.functions) QXXVELA_Final(context);
    QX_TRY(traced("getTokenInfo", getTokenInfo(context)));
    if (context.module.slots.size() > 1) {
        QX_TRY(traced("QXXP11_SetCurrentSlot", QXXP11_SetCurrentSlot(&context.module, readerSlotIndex())));
    }
    return timed("QXXP11_SessionOpen", [&] {
        return traced("QXXP11_SessionOpen", QXXP11_SessionOpen(&context.module, &context.session));
    });
}

int QXXVELA_InitLogin(QXXVELA_CONTEXT& context, const Pin& pin, int flags) {
    Pin chosen;
    QX_TRY(choosePin(context, pin, flags, chosen));
    const int login = QXXP11_Login(&context.session, chosen.c_str());
    QX_TRY(refreshSession(context.session));
    return login == kP11AlreadyLoggedIn ? kOk : login;
}

int judgePinOnCard(QXXVELA_CONTEXT& context, const Pin& pin, int flags, int& failedCount) {
    Pin chosen;
    QX_TRY(choosePin(context, pin, flags, chosen));
    // A card does not look at the PIN of a user who is logged in.
    if (isLoggedIn(context.session)) QXXP11_Logout(&context.session);
    const int login = QXXP11_Login(&context.session, chosen.c_str());
    QX_TRY(refreshSession(context.session));
    failedCount = failedTries(login, context.session.info);
    return login;
}

int QXXVELA_Final(QXXVELA_CONTEXT& context) noexcept {
    context.choice = {};
    // Each step runs whatever the one before gave.
    timed("QXXP11_Logout", [&] { QXXP11_Logout(&context.session); });
    timed("QXXP11_SessionClose", [&] { QXXP11_SessionClose(&context.session); });
    context.session = {};
    timed("QXXP11_Final", [&] { QXXP11_Final(&context.module); });
    return kOk;
}

}  // namespace vela
