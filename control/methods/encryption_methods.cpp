// The methods that encrypt to a certificate, and decrypt with the card.

#include "control/flows/decryption.h"
#include "control/methods/control.h"
#include "control/methods/data_forms.h"
#include "control/methods/output_file.h"
#include "support/text.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/text/from_text.h"
#include "toolkit/text/pkcs7_text.h"
#include "toolkit/x509/cert_fields.h"

namespace vela {
namespace {

constexpr int kAnyKeyUsage = 0;
constexpr int kPkcs1Padding = 0;

}  // namespace

// Encrypts text or a file's content to the certificates in strCert. The text is taken exactly, so
// a character that m_codePage lacks ends the call with kNotConvertible instead of being replaced.
HRESULT YQXQXVELACryptATL::VELA_EncryptByCert(BSTR strCert, BSTR strData, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& certs) {
        DataArgument data;
        QX_TRY(data.read(m_codePage, strData, chooseForm(iFlags, {{kFlagFile, DataForm::kFile}})));
        Block<char> envelope;
        // kFlagFile has done its work in data.read and is masked out; the other bits go on to the
        // toolkit.
        QX_TRY(QXXCrypt_EncryptByCerts(certs.c_str(), data.data(), data.length(), iFlags & ~kFlagFile,
                                       kAnyKeyUsage, kPkcs1Padding, outPtr(envelope)));
        return deliver(MakeBSTR(envelope.get()), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_RSAEncryptByCert(BSTR strCert, BSTR strData, int iFlags, BSTR* result) {
    return runOnText(strCert, result, [&](const std::string& cert) {
        // A file wins over hex, and hex over base64. With none of these bits the argument is plain
        // text.
        const DataForm form = chooseForm(iFlags, {{kFlagFile, DataForm::kFile},
                                                  {kFlagHex, DataForm::kHexPairs},
                                                  {kFlagBase64, DataForm::kBase64}});
        DataArgument data;
        QX_TRY(data.read(m_codePage, strData, form));
        HandlePtr handle;
        // The public key is reached in two steps, text to certificate handle and handle to key;
        // HandlePtr owns both, so an early return from QX_TRY releases them.
        QX_TRY(decodeText(kHandleCertificate, cert.c_str(), handle));
        HandlePtr key;
        QX_TRY(QXXCrypt_CertGetPublicKey(handle.get(), outPtr(key)));
        OwnedBlob block;
        QX_TRY(QXXCrypt_PublicEncrypt(key.get(), data.data(), data.length(), kPkcs1Padding, &block));
        // Base64 is plain ASCII, so the fixed code page gives the same characters as m_codePage
        // would.
        return deliverBase64(kCodePageBig5, block.bytes(), result);
    });
}

// The common part of VELA_DecryptEx and VELA_Decrypt2File. The envelope is converted before the
// PIN, so a missing or empty one gives kBadArgument before QXVELA_Decrypt is reached.
int YQXQXVELACryptATL::openEnvelope(BSTR pinText, BSTR envelope, int flags, OwnedBlob& clear) const {
    std::string text;
    QX_TRY(requiredText(m_codePage, envelope, text));
    Pin pin;
    QX_TRY(convertPin(m_codePage, pinText, pin));
    return QXVELA_Decrypt(text, pin, flags, clear);
}

HRESULT YQXQXVELACryptATL::VELA_Decrypt(BSTR strCipher, int iFlags, int iKeyUsage, BSTR* result) {
    // A NULL PIN becomes an empty Pin, since wideOf gives an empty view for NULL.
    return VELA_DecryptEx(nullptr, strCipher, iFlags, iKeyUsage, result);
}

HRESULT YQXQXVELACryptATL::VELA_DecryptEx(BSTR sOptPIN, BSTR strCipher, int iFlags, int, BSTR* result) {
    return runInto(result, Mutex::kNone, [&] {
        OwnedBlob clear;
        QX_TRY(openEnvelope(sOptPIN, strCipher, iFlags, clear));
        // A sender may have encrypted the terminator with the text.
        return deliver(MakeBSTRLen(upToNul(clear.text())), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_Decrypt2File(BSTR strCipher, BSTR strOutFilePath, int iFlags, int,
                                             LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        // Tested before anything is decrypted, so a missing path costs no decryption.
        if (!strOutFilePath) return kBadArgument;
        OwnedBlob clear;
        QX_TRY(openEnvelope(nullptr, strCipher, iFlags, clear));
        return writeOutputFile(strOutFilePath, clear.bytes());
    });
}

HRESULT YQXQXVELACryptATL::VELA_RSADecrypt(BSTR strCipher, BSTR strPinCode, int iFlags, BSTR* result) {
    return runOnText(strCipher, result, [&](const std::string& block) {
        Pin pin;
        QX_TRY(convertPin(m_codePage, strPinCode, pin));
        SecretBytes clear;
        // iFlags serves twice: the flow below gets it unmasked, and deliverClear then reads its
        // hex and base64 bits to choose the form of the result.
        QX_TRY(QXVELA_RSADecrypt(block, pin, iFlags, clear));
        return deliverClear(kCodePageBig5, clear, iFlags, result);
    });
}

}  // namespace vela
