// The methods that read a certificate or a signature which is given as text.

#include <algorithm>

#include "control/methods/control.h"
#include "qxcapi/certificate_fields.h"
#include "qxcapi/certificate_key.h"
#include "qxcapi/object_codec.h"
#include "support/hex.h"
#include "support/text.h"
#include "toolkit/text/certificate_text.h"
#include "toolkit/text/from_text.h"
#include "toolkit/text/national_attributes.h"
#include "toolkit/text/pkcs7_text.h"
#include "toolkit/x509/cert_extensions.h"

namespace vela {
namespace {

constexpr int kReserved = 0;
constexpr int kNoArmour = 0;
constexpr int kLongestSerialNumber = 128;
constexpr int kShortFieldSize = 32;

int decodeCertificate(const std::string& text, CapiHandlePtr& out) {
    return QXXCAPI_DecodeObject(outPtr(out), kCapiCertificate, text.data(), lengthOf(text), kDecodeText,
                                kReserved);
}

}  // namespace

template <class Reader, class... Arguments>
HRESULT YQXQXVELACryptATL::runReader(BSTR argument, BSTR* result, Reader reader,
                                     Arguments... arguments) noexcept {
    return runOnText(argument, result, [&](const std::string& text) {
        Block<char> answer;
        QX_TRY(reader(text.c_str(), arguments..., outPtr(answer)));
        return deliver(MakeBSTR(answer.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetSerialNumber(BSTR strCert, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        CapiHandlePtr cert;
        QX_TRY(decodeCertificate(text, cert));
        OwnedBlob serial;
        QX_TRY(QXXCAPI_CertGetSerialNumber(cert.get(), iFlags, &serial));
        const ByteView shown = serial.bytes().first(std::min(serial.length, kLongestSerialNumber));
        return deliver(MakeBSTRLen(hexEncode(shown)), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetIssuer(BSTR strCert, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        Block<wchar_t> name;
        QX_TRY(QXXCAPI_CertTextGetIssuer(text.c_str(), iFlags, outPtr(name)));
        return deliver(SysAllocString(name.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetSubject(BSTR strCert, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        Block<wchar_t> name;
        QX_TRY(iFlags == 0 ? QXXCAPI_CertTextGetSubject(text.c_str(), iFlags, outPtr(name))
                           : QXXCAPI_CertTextGetSubjectCNU(text.c_str(), iFlags, outPtr(name)));
        return deliver(SysAllocString(name.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetPublicKey(BSTR strCert, int, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        CapiHandlePtr cert;
        QX_TRY(decodeCertificate(text, cert));
        CapiHandlePtr key;
        QX_TRY(QXXCAPI_GetCertPublicKey(cert.get(), outPtr(key)));
        OwnedBlob base64;
        QX_TRY(QXXCAPI_EncodeObject(key.get(), kCapiPublicKey, &base64, kEncodeText, kNoArmour));
        return deliver(MakeBSTRLen(base64.text()), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetNotBefore(BSTR strCert, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        char time[kShortFieldSize]{};
        QX_TRY(QXXCAPI_CertTextGetNotBefore(text.c_str(), iFlags, time));
        return deliver(MakeBSTR(time), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetNotAfter(BSTR strCert, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        char time[kShortFieldSize]{};
        QX_TRY(QXXCAPI_CertTextGetNotAfter(text.c_str(), iFlags, time));
        return deliver(MakeBSTR(time), result);
    });
}

HRESULT YQXQXVELACryptATL::CAPICertGetVersion(BSTR strCert, int, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        CapiHandlePtr cert;
        QX_TRY(decodeCertificate(text, cert));
        char version[kShortFieldSize]{};
        QX_TRY(QXXCAPI_CertGetVersion(cert.get(), kReserved, version));
        return deliver(MakeBSTR(version), result);
    });
}

HRESULT YQXQXVELACryptATL::CryptCertGetSignatureAlgorithm(BSTR strCert, int iFlags, BSTR* result) {
    return runReader(strCert, result, QXXCrypt_CertTextGetSignatureAlgorithm, iFlags);
}

HRESULT YQXQXVELACryptATL::CryptSignatureGetAlgorithm(BSTR strSignature, int iFlags, int index,
                                                      BSTR* result) {
    return runReader(strSignature, result, QXXCrypt_PKCS7TextGetSignatureAlgorithm, iFlags, index);
}

HRESULT YQXQXVELACryptATL::CryptCertGetExtension(BSTR strCert, int iFlags, BSTR* result) {
    return runReader(strCert, result, QXXCrypt_CertTextGetExtension, iFlags);
}

HRESULT YQXQXVELACryptATL::VELA_GetTailOfCitizenID(BSTR strCert, int, BSTR* result) {
    return runReader(strCert, result, velaCertGetTailOfCitizenID, kReserved);
}

HRESULT YQXQXVELACryptATL::VELA_GetCertType(BSTR strCert, int, LONG* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        int type = 0;
        QX_TRY(velaCertGetCertType(text.c_str(), kReserved, &type));
        *result = type;
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::VELA_GetOrganizationID(BSTR strCert, int, BSTR* result) {
    return runReader(strCert, result, velaCertGetOrganizationID, kReserved);
}

HRESULT YQXQXVELACryptATL::VELA_GetCardHolderRank(BSTR strCert, int, BSTR* result) {
    return runReader(strCert, result, velaCertGetCardHolderRank, kReserved);
}

HRESULT YQXQXVELACryptATL::VELA_GetCertTypeOID(BSTR strCert, int, BSTR* result) {
    return runReader(strCert, result, velaCertGetCertTypeOID, kReserved);
}

HRESULT YQXQXVELACryptATL::VELA_GetEntityOID(BSTR cert, int, BSTR* result) {
    return runReader(cert, result, velaCertGetEntityOID, kReserved);
}

HRESULT YQXQXVELACryptATL::VELA_CertGetSubjectDirectoryAttrs(BSTR strCert, BSTR strOID, int, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& text) {
        std::string oid;
        QX_TRY(requiredText(m_codePage, strOID, oid));
        OwnedBlob value;
        QX_TRY(readFromText(kHandleCertificate, text.c_str(), QXXCrypt_CertGetSubjectDirectoryAttrs,
                            oid.c_str(), kReserved, &value));
        // An identifier comes in a field that is filled up with NULs.
        return value.length == 0 ? kNotConvertible : deliver(MakeBSTRLen(upToNul(value.text())), result);
    });
}

}  // namespace vela
