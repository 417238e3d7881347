#include "pkcs11/session.h"

#include "pkcs11/session_call.h"

namespace vela {
namespace {

CK_RV refresh(QXXP11_Session& session, CallSite site = {}) {
    CK_SESSION_INFO info{};
    QX_TRY(reported("C_GetSessionInfo", call(session, &CK_FUNCTION_LIST::C_GetSessionInfo, &info), site));
    session.info = info;
    return CKR_OK;
}

}  // namespace

int QXXP11_SessionOpenEx(const QXXP11_Module* module, QXXP11_Session* session, int readWrite) {
    return mapped(__func__, [&]() -> CK_RV {
        if (!module || !session) return kBadArgument;
        if (!module->functions) return kP11NoModule;
        *session = {.functions = module->functions};

        const CK_FLAGS flags = CKF_SERIAL_SESSION | (readWrite ? CKF_RW_SESSION : 0);
        CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
        QX_TRY(reported("C_OpenSession", module->functions->call(&CK_FUNCTION_LIST::C_OpenSession,
                                                                 module->slots.at(module->currentSlot), flags,
                                                                 nullptr, nullptr, &handle)));
        session->handle = handle;
        const CK_RV rv = refresh(*session);
        if (rv != CKR_OK) {
            call(*session, &CK_FUNCTION_LIST::C_CloseSession);
            // The module may give the number to another session, which this record must not then close.
            session->handle = CK_INVALID_HANDLE;
        }
        return rv;
    });
}

int QXXP11_SessionOpen(const QXXP11_Module* module, QXXP11_Session* session) {
    return QXXP11_SessionOpenEx(module, session, 1);
}

int QXXP11_SessionClose(QXXP11_Session* session) {
    return withSession(__func__, session, [&] { return call(*session, &CK_FUNCTION_LIST::C_CloseSession); });
}

int QXXP11_GetSessionInfo(QXXP11_Session* session, bool* loggedIn) {
    const int result = withSession(__func__, session, [&] { return refresh(*session); });
    if (loggedIn) *loggedIn = result == kOk && isLoggedIn(*session);
    return result;
}

int QXXP11_Login(QXXP11_Session* session, const char* pin) {
    return withSession(__func__, session, [&]() -> CK_RV {
        if (!pin) return kBadArgument;
        QX_TRY(reported("C_Login", call(*session, &CK_FUNCTION_LIST::C_Login, CKU_USER, asInput(pin),
                                        countOf(textOf(pin)))));
        return refresh(*session);
    });
}

int QXXP11_Logout(QXXP11_Session* session) {
    return withSession(__func__, session, [&]() -> CK_RV {
        QX_TRY(call(*session, &CK_FUNCTION_LIST::C_Logout));
        return refresh(*session);
    });
}

bool isLoggedIn(const QXXP11_Session& session) {
    return session.info.state == CKS_RO_USER_FUNCTIONS || session.info.state == CKS_RW_USER_FUNCTIONS;
}

}  // namespace vela
