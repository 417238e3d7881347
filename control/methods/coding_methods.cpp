// Base64, and the ciphers whose key the script has.

#include <openssl/evp.h>

#include "control/methods/control.h"
#include "control/methods/data_forms.h"
#include "support/hex.h"
#include "toolkit/core/pem.h"
#include "toolkit/keys/cipher.h"

namespace vela {
namespace {

constexpr std::string_view kDefaultIv = "7D3A9E41C6B2F058";

struct KeyAndIv {
    SecretBytes key;
    SecretBytes iv;
};

int readHex(std::string_view text, SecretBytes& out) {
    if (text.size() % 2 != 0) return kBadArgument;
    auto bytes = hexDecode(text);
    if (!bytes) return kBadHex;
    out = std::move(*bytes);
    return kOk;
}

int readKeyAndIv(unsigned codePage, std::string_view keyText, BSTR iv, KeyAndIv& out) {
    QX_TRY(readHex(keyText, out.key));
    const std::string ivText = wideToMultiByte(codePage, iv).value_or("");
    return readHex(ivText.empty() ? kDefaultIv : ivText, out.iv);
}

/// Takes the tag, which GCM appends, off the ciphertext. The other modes have none.
ByteView takeTag(int algorithm, int mode, ByteView& ciphertext) {
    const EVP_CIPHER* cipher = nullptr;
    const bool isGcm =
        chooseCipher(algorithm, mode, cipher) == kOk && EVP_CIPHER_get_mode(cipher) == EVP_CIPH_GCM_MODE;
    if (!isGcm || ciphertext.size() < kGcmTagSize) return {};
    const ByteView tag = ciphertext.last(kGcmTagSize);
    ciphertext = ciphertext.first(ciphertext.size() - kGcmTagSize);
    return tag;
}

}  // namespace

HRESULT YQXQXVELACryptATL::VELA_Base64Encode(BSTR srcData, BSTR codePage, BSTR* result) {
    return runOnText(codePage, result, [&](const std::string& name) {
        DataArgument data;
        QX_TRY(data.read(codePageFromName(name), srcData, DataForm::kText));
        return deliverBase64(codePageFromName(name), data.bytes(), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_Base64Decode(BSTR base64String, BSTR outCodePage, BSTR* result) {
    return runOnText(outCodePage, result, [&](const std::string& name) {
        std::string base64;
        QX_TRY(requiredText(codePageFromName(name), base64String, base64));
        OwnedBlob bytes;
        QX_TRY(decodeAnyPem(base64, bytes));
        return deliver(MakeBSTRCodePage(codePageFromName(name), bytes.text()), result);
    });
}

HRESULT YQXQXVELACryptATL::CryptSymEncrypt(BSTR bData, BSTR bKey, BSTR biv, int iAlgor, int iMode, int iFlags,
                                           BSTR* result) {
    return runOnText(bKey, result, [&](const std::string& keyText) {
        const DataForm form =
            chooseForm(iFlags, {{kFlagHex, DataForm::kHex}, {kFlagBase64, DataForm::kCipherBase64}});
        DataArgument data;
        QX_TRY(data.read(m_codePage, bData, form));
        KeyAndIv secret;
        QX_TRY(readKeyAndIv(m_codePage, keyText, biv, secret));
        OwnedBlob ciphertext;
        QX_TRY(QXXCrypt_SymEncrypt(iAlgor, data.data(), data.length(), secret.key.data(),
                                   lengthOf(secret.key), secret.iv.data(), lengthOf(secret.iv), nullptr, 0,
                                   iMode, iFlags, nullptr, 0, &ciphertext.data, &ciphertext.length));
        return deliverBase64(m_codePage, ciphertext.bytes(), result);
    });
}

HRESULT YQXQXVELACryptATL::CryptSymDecrypt(BSTR strCipher, BSTR strKey, BSTR iv, int iAlgor, int iMode,
                                           int iFlags, BSTR* result) {
    return runOnText(strKey, result, [&](const std::string& keyText) {
        std::string base64;
        QX_TRY(requiredText(m_codePage, strCipher, base64));
        KeyAndIv secret;
        QX_TRY(readKeyAndIv(m_codePage, keyText, iv, secret));
        OwnedBlob decoded;
        QX_TRY(decodeAnyPem(base64, decoded));
        ByteView ciphertext = decoded.bytes();
        const ByteView tag = takeTag(iAlgor, iMode, ciphertext);
        OwnedBlob clear;
        QX_TRY(QXXCrypt_SymDecrypt(iAlgor, ciphertext.data(), lengthOf(ciphertext), secret.key.data(),
                                   lengthOf(secret.key), secret.iv.data(), lengthOf(secret.iv), nullptr, 0,
                                   tag.data(), lengthOf(tag), iMode, iFlags, &clear.data, &clear.length));
        return deliverClear(m_codePage, clear.bytes(), iFlags, result);
    });
}

}  // namespace vela
