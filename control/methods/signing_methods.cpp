// The methods that sign data, in one call or on the kept session.

#include "control/flows/signing.h"
#include "control/methods/control.h"
#include "control/methods/data_forms.h"

namespace vela {
namespace {

// The file form comes first, so with both kinds of bit set the file's bytes are signed as they
// stand, without base64 decoding. The caller says which bits mean base64, as that differs between
// one call and a kept session.
DataForm formToSign(int flags, int base64Bits) {
    return chooseForm(flags, {{kFlagFile, DataForm::kFile}, {base64Bits, DataForm::kBase64}});
}

}  // namespace

// The common body of VELA_SignData and VELA_PureSign, which differ in the flow they pass. It runs
// under the token mutex and keeps no session: the flow gets data, PIN and flags together.
template <class Flow>
HRESULT YQXQXVELACryptATL::signInOneCall(Flow flow, BSTR pinText, BSTR dataText, BSTR codePageName, int flags,
                                         int hashFlag, BSTR* result) {
    return runInto(result, Mutex::kToken, [&] {
        DataArgument data;
        // The data follows the code page named by the script, while the PIN below follows
        // m_codePage. A name such as "MS950" therefore changes the bytes signed but not those of
        // the PIN.
        QX_TRY(data.read(namedCodePage(codePageName), dataText, formToSign(flags, kFlagSignBase64)));
        Pin pin;
        QX_TRY(convertPin(m_codePage, pinText, pin));
        Block<char> signature;
        QX_TRY(flow(data.bytes(), pin, flags & ~kFlagFile, hashFlag, signature));
        return deliver(MakeBSTR(signature.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_SignData(BSTR sOptPIN, BSTR sData, BSTR signcodepage, int iFlags,
                                         int iHashFlag, BSTR* result) {
    return signInOneCall(QXVELA_Sign, sOptPIN, sData, signcodepage, iFlags, iHashFlag, result);
}

HRESULT YQXQXVELACryptATL::VELA_PureSign(BSTR sOptPIN, BSTR sData, BSTR signcodepage, int iFlags,
                                         int iHashFlag, BSTR* result) {
    return signInOneCall(QXVELA_PureSign, sOptPIN, sData, signcodepage, iFlags, iHashFlag, result);
}

// Starts a session in m_tokenContext, which VELA_SignDataUpdate then signs on until VELA_SignFinal
// ends it.
HRESULT YQXQXVELACryptATL::VELA_SignInit(BSTR sOptPIN, LONG lFlags, LONG* result) {
    return runForCode(result, Mutex::kToken, [&] {
        // Even a call that fails ends the earlier login, which a script must not go on signing with.
        QXVELA_SignFinal(m_tokenContext);
        Pin pin;
        QX_TRY(convertPin(m_codePage, sOptPIN, pin));
        return QXVELA_SignInit(m_tokenContext, pin, lFlags);
    });
}

HRESULT YQXQXVELACryptATL::VELA_SignDataInit(BSTR sOptPIN, LONG lFlags, LONG* result) {
    return VELA_SignInit(sOptPIN, lFlags, result);
}

HRESULT YQXQXVELACryptATL::VELA_SignInitLogin(BSTR sOptPIN, LONG lFlags, LONG* result) {
    // Takes the login mutex, not the token one, so it does not wait for a signing call in another
    // process. Unlike VELA_SignInit, it does not call QXVELA_SignFinal first.
    return runForCode(result, Mutex::kLogin, [&] {
        Pin pin;
        QX_TRY(convertPin(m_codePage, sOptPIN, pin));
        return QXVELA_SignInitLogin(m_tokenContext, pin, lFlags);
    });
}

HRESULT YQXQXVELACryptATL::VELA_SignDataUpdate(BSTR sData, BSTR signcodepage, int iFlags, int iHashFlag,
                                               BSTR* result) {
    return runInto(result, Mutex::kToken, [&] {
        DataArgument data;
        // No session is opened here, so kFlagBase64 is free to mean base64 as well: any bit of
        // 0x3002 selects it.
        QX_TRY(
            data.read(namedCodePage(signcodepage), sData, formToSign(iFlags, kFlagSignBase64 | kFlagBase64)));
        Block<char> signature;
        // Takes no PIN, since it works on the session kept in m_tokenContext.
        QX_TRY(QXVELA_SignUpdate(m_tokenContext, data.bytes(), iFlags & ~kFlagFile, iHashFlag, signature));
        return deliver(MakeBSTR(signature.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetCachedCert(BSTR* result) {
    return runInto(result, Mutex::kNone, [&] {
        OwnedBlob pem;
        QX_TRY(QXVELA_GetCachedCert(m_tokenContext, pem));
        // PEM text is ASCII, so the ANSI code page loses nothing.
        return deliver(MakeBSTRCodePage(kCodePageAnsi, pem.text()), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_SignFinal(LONG, LONG* result) {
    // The flags argument is ignored, and no named mutex is waited for, so ending a session is not
    // held up by another process.
    return runForCode(result, Mutex::kNone, [&] { return QXVELA_SignFinal(m_tokenContext); });
}

HRESULT YQXQXVELACryptATL::VELA_SignDataFinal(LONG lFlags, LONG* result) {
    return VELA_SignFinal(lFlags, result);
}

}  // namespace vela
