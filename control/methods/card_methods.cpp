// The methods that ask the card about itself.

#include "control/flows/card_queries.h"
#include "control/methods/card_record.h"
#include "control/methods/control.h"

namespace vela {
namespace {

/// Delivers the texts as an array of VARIANTs, the one kind of array that every script language reads.
int deliverArray(unsigned codePage, const std::vector<std::string>& texts, VARIANT* result) {
    const auto count = static_cast<ULONG>(texts.size());
    Owned<SAFEARRAY, SafeArrayDestroy> array{SafeArrayCreateVector(VT_VARIANT, 0, count)};
    if (!array) return kOutOfMemory;
    for (LONG index = 0; index < lengthOf(texts); ++index) {
        BstrPtr text;
        QX_TRY(deliver(multiByteToBSTR(codePage, texts[index]), outPtr(text)));
        VARIANT element{};
        element.vt = VT_BSTR;
        element.bstrVal = text.get();
        if (FAILED(SafeArrayPutElement(array.get(), &index, &element))) return kCallFailed;
    }
    result->vt = VT_ARRAY | VT_VARIANT;
    result->parray = array.release();
    return kOk;
}

}  // namespace

HRESULT YQXQXVELACryptATL::VELA_EnumCerts(int iFlags, VARIANT* result) {
    return runInto(result, Mutex::kToken, [&] {
        std::vector<std::string> certs;
        QX_TRY(QXVELA_EnumCerts(iFlags, certs));
        return deliverArray(m_codePage, certs, result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_EnumCertsToString(int iFlags, BSTR* result) {
    return runInto(result, Mutex::kToken, [&] {
        std::vector<std::string> certs;
        QX_TRY(QXVELA_EnumCerts(iFlags, certs));
        std::string joined;
        for (const std::string& cert : certs) joined += cert;
        return certs.empty() ? kOk : deliver(MakeBSTRLen(joined), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetSlotCount(LONG* result) {
    return runInto(result, Mutex::kNone, [&] {
        int count = 0;
        QX_TRY(QXVELA_GetSlotCount(nullptr, count));
        *result = count;
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetSerialNumber(BSTR* result) {
    return runInto(result, Mutex::kNone, [&] {
        std::string serial;
        const int code = QXVELA_GetSerialNumber(serial);
        // Unlike the other methods, this one has a text, an empty one, when it fails.
        QX_TRY(deliver(MakeBSTRCodePage(kCodePageBig5, textOf(serial.c_str())), result));
        return code;
    });
}

HRESULT YQXQXVELACryptATL::VELA_VerifyPIN(BSTR bPIN, int iFlags, LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        Pin pin;
        QX_TRY(convertPin(m_codePage, bPIN, pin));
        return QXVELA_VerifyPIN(pin, iFlags, m_pinErrorCount);
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetErrorPINCount(LONG* result) {
    return runInto(result, Mutex::kNone, [&] {
        *result = m_pinErrorCount;
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::VELA_DetectCard(int iFlags, LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        int certType = 0;
        return QXVELA_DetectCard(iFlags, certType);
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetAttributeCert(BSTR strReader, BSTR strPIN, int, BSTR* result) {
    return runInto(result, Mutex::kNone, [&] {
        CardRecordReader library;
        QX_TRY(library.load());
        const std::string readerName = wideToMultiByte(m_codePage, strReader).value_or("");
        Pin pin;
        QX_TRY(convertPin(m_codePage, strPIN, pin));
        if (readerName.empty() || pin.empty()) return kNotConvertible;
        Bytes record;
        QX_TRY(library.read(readerName.c_str(), pin, record));
        return deliverBase64(m_codePage, record, result);
    });
}

}  // namespace vela
