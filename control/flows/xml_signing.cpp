#include "control/flows/xml_signing.h"

#include <array>
#include <optional>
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

/// What a signing takes of the card, for its time.
struct XmlSigner {
    HandlePtr hCert;
    HandlePtr hKey;
    DsigPtr keyInfo;
    const DsigCryptoCallbacks* callbacks = nullptr;
    std::optional<ProviderSignKey>
        lent;  ///< Last, so that the provider gives the key back before it is freed.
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

/// A KeyInfo without Ids, as the engine's checks before the session take it to be.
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

/// The certificate that the session chose, and the card's key for it.
int openSigningKey(QXXVELA_CONTEXT& context, XmlSigner& out) {
    QX_TRY(checkKeptSession(context));
    return internalFindMatchedKeyHandle(context.session, *context.choice.chosen(), out.hCert, out.hKey);
}

/// Fills the callback table, lends the key to the provider, and builds the KeyInfo of the certificate.
int internalPrepareXMLSigner(XmlSigner& signer) {
    signer.callbacks = &ProviderSignKey::callbacks();
    signer.lent.emplace(signer.hKey.get());
    return makeKeyInfo(signer.hCert.get(), signer.keyInfo);
}

/// Signs with the session's card.
template <class Sign>
int withSigner(QXXVELA_CONTEXT& context, Sign sign) {
    XmlSigner signer;
    QX_TRY(openSigningKey(context, signer));
    QX_TRY(internalPrepareXMLSigner(signer));
    return sign(signer);
}

/// The same in a session of its own, which costs the holder the PIN, and perhaps one of its tries: so the
/// caller has refused before it what the engine refuses whatever the card would give it.
template <class Sign>
int inOwnSession(const Pin& pin, int flags, Sign sign) {
    QXXVELA_CONTEXT context;
    QX_TRY(QXVELA_SignInit(context, pin, flags));
    return withSigner(context, sign);
}

int copySignedXml(const DsigPtr& signature, UtilBlock<char>& out) {
    const char* text = nullptr;
    QX_TRY(XmlDsig_GetSignedXml(signature.get(), &text));
    out.reset(utilStrDup(text));
    return out ? kOk : kOutOfMemory;
}

int signTemplate(const XmlSigner& signer, const char* id, const SourcedTemplate& xml, UtilBlock<char>& out) {
    DsigPtr signature;
    QX_TRY(XmlDsig_SignTemplate(id, xml.document(), 0, nullptr, signer.keyInfo.get(), 0, nullptr, 1,
                                xml.sources().data(), signer.callbacks, outPtr(signature)));
    return copySignedXml(signature, out);
}

int signDigestedTemplate(const XmlSigner& signer, const char* id, const DsigPtr& document,
                         UtilBlock<char>& out) {
    DsigPtr signature;
    QX_TRY(XmlDsig_SignTemplateDigest(id, document.get(), signer.keyInfo.get(), signer.callbacks,
                                      outPtr(signature)));
    return copySignedXml(signature, out);
}

}  // namespace

int QXVELA_XMLSignTemplate(const char* id, const char* text, const Pin& pin, int flags,
                           ReferenceDirs directories, UtilBlock<char>& out) {
    // A script can change the control's list while the dialog asks for the PIN.
    const std::vector<std::string> asGiven{directories.begin(), directories.end()};
    SourcedTemplate xml;
    QX_TRY(xml.load(text, flags, asGiven));
    QX_TRY(XmlDsig_CheckTemplate(id, xml.document(), 1, xml.sources().data()));
    return inOwnSession(pin, flags,
                        [&](const XmlSigner& signer) { return signTemplate(signer, id, xml, out); });
}

int QXVELA_XMLSignTemplateUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                 ReferenceDirs directories, UtilBlock<char>& out) {
    return withSigner(context, [&](const XmlSigner& signer) {
        SourcedTemplate xml;
        QX_TRY(xml.load(text, flags, directories));
        return signTemplate(signer, id, xml, out);
    });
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
    DsigPtr document;
    QX_TRY(XmlDsig_NewDocument(kUpToNul, text, flags, outPtr(document)));
    QX_TRY(XmlDsig_CheckTemplateDigest(id, document.get(), &digestCallbacks()));
    return inOwnSession(
        pin, flags, [&](const XmlSigner& signer) { return signDigestedTemplate(signer, id, document, out); });
}

int QXVELA_XMLSignTemplateDigestUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                       UtilBlock<char>& out) {
    return withSigner(context, [&](const XmlSigner& signer) {
        DsigPtr document;
        QX_TRY(XmlDsig_NewDocument(kUpToNul, text, flags, outPtr(document)));
        return signDigestedTemplate(signer, id, document, out);
    });
}

int getXMLCodePage(const char* text) {
    return XmlText_GetCodePage(text);
}

int getXMLCodePageW(const char16_t* text) {
    return XmlText_GetCodePageW(text);
}

}  // namespace vela
