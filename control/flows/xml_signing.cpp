#include "control/flows/xml_signing.h"

#include <array>
#include <vector>

#include "control/flows/crypto_provider.h"
#include "control/flows/matched_key.h"
#include "control/flows/signing.h"
#include "support/c_string.h"
#include "toolkit/text/object_codec.h"
#include "xmldsig/text/xml_text.h"
#include "xmldsig/xmldsig.h"

namespace vela {
namespace {

constexpr int kUpToNul = -1;

struct XmlSigner {
    HandlePtr hKey;
    DsigPtr keyInfo;
};

/// A template, and the one data source in which its References are resolved.
class SourcedTemplate {
public:
    int load(const char* text, int flags, ReferenceDirs directories) {
        for (const std::string& directory : directories) directories_.push_back(directory.c_str());
        QX_TRY(XmlDsig_NewDocument(kUpToNul, text, flags, outPtr(document_)));
        return XmlDsig_NewDataSource(kDsigSourceLocal, "", text, lengthOf(directories_), directories_.data(),
                                     outPtr(source_));
    }

    DsigHandle* document() const { return document_.get(); }
    std::array<DsigHandle*, 1> sources() const { return {source_.get()}; }

private:
    std::vector<const char*> directories_;  ///< The source borrows it.
    DsigPtr document_;
    DsigPtr source_;
};

int makeKeyInfo(const QXXCryptHandle* hCert, DsigPtr& out) {
    OwnedBlob text;
    QX_TRY(QXXCrypt_EncodeObject(hCert, kHandleCertificate, &text, kEncodeText, nullptr));
    DsigPtr item;
    QX_TRY(XmlDsig_NewX509Item(kDsigX509Certificate, std::string{text.text()}.c_str(), outPtr(item)));
    DsigPtr x509Data;
    QX_TRY(XmlDsig_NewX509Data(0, nullptr, 1, std::array{item.get()}.data(), outPtr(x509Data)));
    return XmlDsig_NewKeyInfo(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 1,
                              std::array{x509Data.get()}.data(), nullptr, nullptr, nullptr, outPtr(out));
}

int internalPrepareXMLSigner(QXXVELA_CONTEXT& context, XmlSigner& out) {
    QX_TRY(checkKeptSession(context));
    HandlePtr hCert;
    QX_TRY(internalFindMatchedKeyHandle(context.session, *context.choice.chosen(), hCert, out.hKey));
    return makeKeyInfo(hCert.get(), out.keyInfo);
}

int copySignedXml(const DsigPtr& signature, UtilBlock<char>& out) {
    const char* text = nullptr;
    QX_TRY(XmlDsig_GetSignedXml(signature.get(), &text));
    out.reset(utilStrDup(text));
    return out ? kOk : kOutOfMemory;
}

}  // namespace

int QXVELA_XMLSignTemplate(const char* id, const char* text, const Pin& pin, int flags,
                           ReferenceDirs directories, UtilBlock<char>& out) {
    // A script can change the control's list while the dialog asks for the PIN.
    const std::vector<std::string> asGiven{directories.begin(), directories.end()};
    QXXVELA_CONTEXT context;
    QX_TRY(QXVELA_SignInit(context, pin, flags));
    return QXVELA_XMLSignTemplateUpdate(context, id, text, flags, asGiven, out);
}

int QXVELA_XMLSignTemplateUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                 ReferenceDirs directories, UtilBlock<char>& out) {
    XmlSigner signer;
    QX_TRY(internalPrepareXMLSigner(context, signer));
    SourcedTemplate xml;
    QX_TRY(xml.load(text, flags, directories));

    const ProviderSignKey lent{signer.hKey.get()};
    DsigPtr signature;
    QX_TRY(XmlDsig_SignTemplate(id, xml.document(), 0, nullptr, signer.keyInfo.get(), 0, nullptr, 1,
                                xml.sources().data(), &ProviderSignKey::callbacks(), outPtr(signature)));
    return copySignedXml(signature, out);
}

int QXVELA_XMLCalcTemplateDigest(const char* id, const char* text, ReferenceDirs directories,
                                 UtilBlock<char>& out) {
    SourcedTemplate xml;
    QX_TRY(xml.load(text, 0, directories));
    DsigPtr signature;
    QX_TRY(XmlDsig_CalcTemplateDigest(id, xml.document(), 0, nullptr, 0, nullptr, 1, xml.sources().data(),
                                      &digestCallbacks(), outPtr(signature)));
    return copySignedXml(signature, out);
}

int QXVELA_XMLSignTemplateDigest(const char* id, const char* text, const Pin& pin, int flags,
                                 UtilBlock<char>& out) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXVELA_SignInit(context, pin, flags));
    return QXVELA_XMLSignTemplateDigestUpdate(context, id, text, flags, out);
}

int QXVELA_XMLSignTemplateDigestUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                       UtilBlock<char>& out) {
    XmlSigner signer;
    QX_TRY(internalPrepareXMLSigner(context, signer));
    DsigPtr document;
    QX_TRY(XmlDsig_NewDocument(kUpToNul, text, flags, outPtr(document)));

    const ProviderSignKey lent{signer.hKey.get()};
    DsigPtr signature;
    QX_TRY(XmlDsig_SignTemplateDigest(id, document.get(), signer.keyInfo.get(), &ProviderSignKey::callbacks(),
                                      outPtr(signature)));
    return copySignedXml(signature, out);
}

int getXMLCodePage(const char* text) {
    return XmlText_GetCodePage(text);
}

int getXMLCodePageW(const char16_t* text) {
    return XmlText_GetCodePageW(text);
}

}  // namespace vela
