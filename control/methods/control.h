// The control: its state, and the frame in which each of its methods runs. The module adds IUnknown and
// IDispatch.
//
// Every method returns S_OK and keeps its result code for get_lastError. It writes its result only when it
// succeeds, unless that result is the code itself.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include <string_view>

#include "control/flows/token_session.h"
#include "control/methods/conversion.h"
#include "control/methods/named_lock.h"
#include "control/methods/reference_dirs.h"
#include "interface.h"
#include "support/guard.h"
#include "support/heap.h"
#include "toolkit/core/blob.h"

namespace vela {

struct XmlRequest;
struct XmlResult;

class YQXQXVELACryptATL : public IVELACryptDRU {
public:
    /// Also resets the module directory and the slot, which all the controls of the process share.
    YQXQXVELACryptATL();

    // certificate_methods.cpp
    STDMETHODIMP CAPICertGetSerialNumber(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetIssuer(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetSubject(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetPublicKey(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetNotBefore(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetNotAfter(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CAPICertGetVersion(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CryptCertGetSignatureAlgorithm(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP CryptSignatureGetAlgorithm(BSTR strSignature, int iFlags, int index, BSTR* result) override;
    STDMETHODIMP CryptCertGetExtension(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetTailOfCitizenID(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetCertType(BSTR strCert, int iFlags, LONG* result) override;
    STDMETHODIMP VELA_GetOrganizationID(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetCardHolderRank(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetCertTypeOID(BSTR strCert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetEntityOID(BSTR cert, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_CertGetSubjectDirectoryAttrs(BSTR strCert, BSTR strOID, int iFlags,
                                                   BSTR* result) override;

    // coding_methods.cpp
    STDMETHODIMP VELA_Base64Encode(BSTR srcData, BSTR codePage, BSTR* result) override;
    STDMETHODIMP VELA_Base64Decode(BSTR base64String, BSTR outCodePage, BSTR* result) override;
    STDMETHODIMP CryptSymEncrypt(BSTR bData, BSTR bKey, BSTR biv, int iAlgor, int iMode, int iFlags,
                                 BSTR* result) override;
    STDMETHODIMP CryptSymDecrypt(BSTR strCipher, BSTR strKey, BSTR iv, int iAlgor, int iMode, int iFlags,
                                 BSTR* result) override;

    // settings_methods.cpp
    STDMETHODIMP get_lastError(LONG* result) override;
    STDMETHODIMP SetCodePage(int codePage) override;
    STDMETHODIMP SetXMLReferenceDirs(BSTR bstrMultiRefDir) override;
    STDMETHODIMP VELA_SetPKCS11Driver(BSTR bPath, LONG* result) override;
    STDMETHODIMP VELA_SetReaderSlot(int iFlags, int slot, LONG* result) override;
    STDMETHODIMP SetDialogString(int dlgID, int IDS, BSTR value, LONG* result) override;
    STDMETHODIMP GetVersion(int flag, BSTR* result) override;
    STDMETHODIMP VELA_ReadFile(BSTR strFilepath, int flags, BSTR* result) override;

    // card_methods.cpp
    STDMETHODIMP VELA_EnumCerts(int iFlags, VARIANT* result) override;
    STDMETHODIMP VELA_EnumCertsToString(int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_GetSlotCount(LONG* result) override;
    STDMETHODIMP VELA_GetSerialNumber(BSTR* result) override;
    STDMETHODIMP VELA_VerifyPIN(BSTR bPIN, int iFlags, LONG* result) override;
    STDMETHODIMP VELA_GetErrorPINCount(LONG* result) override;
    STDMETHODIMP VELA_DetectCard(int iFlags, LONG* result) override;
    STDMETHODIMP VELA_GetAttributeCert(BSTR strReader, BSTR strPIN, int iFlags, BSTR* result) override;

    // signing_methods.cpp
    STDMETHODIMP VELA_SignData(BSTR sOptPIN, BSTR sData, BSTR signcodepage, int iFlags, int iHashFlag,
                               BSTR* result) override;
    STDMETHODIMP VELA_PureSign(BSTR sOptPIN, BSTR sData, BSTR signcodepage, int iFlags, int iHashFlag,
                               BSTR* result) override;
    STDMETHODIMP VELA_SignInit(BSTR sOptPIN, LONG lFlags, LONG* result) override;
    STDMETHODIMP VELA_SignDataInit(BSTR sOptPIN, LONG lFlags, LONG* result) override;
    STDMETHODIMP VELA_SignInitLogin(BSTR sOptPIN, LONG lFlags, LONG* result) override;
    STDMETHODIMP VELA_SignDataUpdate(BSTR sData, BSTR signcodepage, int iFlags, int iHashFlag,
                                     BSTR* result) override;
    STDMETHODIMP VELA_GetCachedCert(BSTR* result) override;
    STDMETHODIMP VELA_SignFinal(LONG lFlags, LONG* result) override;
    STDMETHODIMP VELA_SignDataFinal(LONG lFlags, LONG* result) override;

    // encryption_methods.cpp
    STDMETHODIMP VELA_EncryptByCert(BSTR strCert, BSTR strData, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_RSAEncryptByCert(BSTR strCert, BSTR strData, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_Decrypt(BSTR strCipher, int iFlags, int iKeyUsage, BSTR* result) override;
    STDMETHODIMP VELA_DecryptEx(BSTR sOptPIN, BSTR strCipher, int iFlags, int iKeyUsage,
                                BSTR* result) override;
    STDMETHODIMP VELA_Decrypt2File(BSTR strCipher, BSTR strOutFilePath, int iFlags, int iKeyUsage,
                                   LONG* result) override;
    STDMETHODIMP VELA_RSADecrypt(BSTR strCipher, BSTR strPinCode, int iFlags, BSTR* result) override;

    // xml_methods.cpp
    STDMETHODIMP VELA_XMLSignTemplate(BSTR bstrPIN, BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                      BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateFile(BSTR bstrPIN, BSTR bstrXMLFilePath, BSTR bstrSignId, int iFlags,
                                          BSTR* result) override;
    STDMETHODIMP VELA_XMLCalcTemplateDigest(BSTR bstrXML, BSTR bstrSignId, BSTR* result) override;
    STDMETHODIMP VELA_XMLCalcTemplateFileDigest(BSTR bstrXMLFilePath, BSTR bstrSignId, BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateDigest(BSTR bstrPIN, BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                            BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateFileUpdate(BSTR bstrXMLFilePath, BSTR bstrSignId, int iFlags,
                                                BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateDigestUpdate(BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                                  BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateUpdate(BSTR bstrXML, BSTR bstrSignId, int iFlags, BSTR* result) override;
    STDMETHODIMP VELA_XMLSignTemplateFile2File(BSTR bstrPIN, BSTR bstrInXMLFilePath, BSTR bstrOutXMLFilePath,
                                               BSTR bstrSignId, int iFlags, LONG* result) override;
    STDMETHODIMP VELA_XMLSignTemplateDigest2File(BSTR bstrPIN, BSTR bstrXML, BSTR bstrOutXMLFilePath,
                                                 BSTR bstrSignId, int iFlags, LONG* result) override;

protected:
    ~YQXQXVELACryptATL();

private:
    /// The frame: runs `body`, which gives the result code, under the mutex. The control may be gone
    /// afterwards, so a caller that wants the code gives a place for it.
    template <class Body>
    HRESULT run(Mutex mutex, Body&& body, LONG* code = nullptr) noexcept {
        // While the PIN dialog is open the host goes on running, and may let go of the control.
        const Microsoft::WRL::ComPtr<IUnknown> self{this};
        const NamedLock lock{mutex};
        m_lastError = guarded(body);
        if (code) *code = m_lastError;
        return S_OK;
    }

    /// For a method whose body writes to `result`. Without a place for it, nothing is done.
    template <class Body>
    HRESULT runInto(const void* result, Mutex mutex, Body&& body) noexcept {
        return run(mutex, [&] { return result ? body() : kBadArgument; });
    }

    /// For a method whose result is its code.
    template <class Body>
    HRESULT runForCode(LONG* result, Mutex mutex, Body&& body) noexcept {
        return run(mutex, body, result);
    }

    /// For a method that reads one text: `body` gets it in the control's code page.
    template <class Body>
    HRESULT runOnText(BSTR argument, const void* result, Body&& body) noexcept {
        return runInto(result, Mutex::kNone, [&] {
            std::string text;
            QX_TRY(requiredText(m_codePage, argument, text));
            return body(text);
        });
    }

    /// For a method that is one call of the toolkit: `reader(text, arguments..., &answer)`.
    template <class Reader, class... Arguments>
    HRESULT runReader(BSTR argument, BSTR* result, Reader reader, Arguments... arguments) noexcept;

    /// A new BSTR of the whole text, NULs and all, in the control's code page; NULL when it cannot be
    /// converted. A caller that wants a text only up to its NUL says so with upToNul.
    BSTR MakeBSTRLen(std::string_view text) const { return MakeBSTRCodePage(m_codePage, text); }
    /// The same for a C string, which ends at its NUL; NULL for NULL.
    BSTR MakeBSTR(const char* text) const { return text ? MakeBSTRLen(text) : nullptr; }

    /// The whole text in another code page.
    static BSTR MakeBSTRCodePage(unsigned codePage, std::string_view text) {
        return multiByteToBSTR(codePage, text);
    }

    /// The code page that a method's argument names.
    unsigned namedCodePage(BSTR name) const;

    template <class Flow>
    HRESULT signInOneCall(Flow flow, BSTR pinText, BSTR dataText, BSTR codePageName, int flags, int hashFlag,
                          BSTR* result);
    int openEnvelope(BSTR pinText, BSTR envelope, int flags, OwnedBlob& clear) const;

    void AddReferenceDir(std::u16string_view directory);
    int runXmlFlow(const XmlRequest& request, const char* id, const char* text, UtilBlock<char>& out);
    /// Runs the flow on the template without its DOCTYPE, and tells the code page that the template declares.
    int runWithoutDoctype(const XmlRequest& request, const char* id, std::string_view text, int& codePage,
                          UtilBlock<char>& out);
    int processXml(const XmlRequest& request, XmlResult& out);
    HRESULT xmlToText(const XmlRequest& request, BSTR* result);
    HRESULT xmlToFile(const XmlRequest& request, BSTR path, LONG* result);

    unsigned m_codePage = kCodePageBig5;
    int m_lastError = kOk;
    QXXVELA_CONTEXT m_tokenContext;  ///< The session that VELA_SignInit keeps.
    int m_pinErrorCount = 0;
    ReferenceDirList m_refDirs;
};

}  // namespace vela
