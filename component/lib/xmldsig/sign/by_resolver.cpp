/*
 * Signs a template over the raw digest bytes of its first Reference. dsigLocateSignature must come
 * first, because it fills the context with the References and the site that the later steps work
 * on. The digest is stored in the template before SignedInfo is canonicalised.
 */
#include "xmldsig/sign/by_resolver.h"

#include "xmldsig/readers/signature.h"
#include "xmldsig/sign/callbacks.h"
#include "xmldsig/sign/digest.h"
#include "xmldsig/sign/resolver.h"
#include "xmldsig/sign/sign.h"

namespace vela {
namespace {

// An absent URI is not equal to "", so it goes to the first source, as "#a" does; only the empty
// URI is digested from the document itself.
int dsigDigestReferenceByResolver(const DsigReference& reference, const DsigSignatureContext& context,
                                  Bytes& out) {
    if (reference.uri == "") return dsigComputeReferenceDigest(reference, context, Whitespace::kKept, out);
    if (context.sources.empty()) return kNotFound;
    std::string_view data;
    QX_TRY(dsigResolveReferenceData(**context.sources.begin(), reference.uri, data));
    return runSlot(context.callbacks, &DsigCryptoCallbacks::digest, reference.digestMethod, data, out);
}

int dsigDigestReferenceOld(const DsigSignatureContext& context, Bytes& out) {
    if (context.references.empty()) return kNotFound;
    DsigReference& first = **context.references.begin();
    QX_TRY(dsigDigestReferenceByResolver(first, context, out));
    return storeDigest(first, out);
}

}  // namespace

int dsigSignTemplateByResolver(DsigSignatureContext& context, const DocumentPtr& document) {
    // Asked before the template is read, since dsigLocateSignature fills an empty keyInfo from the
    // template's own KeyInfo.
    const bool writesKeyInfo = context.keyInfo != nullptr;
    QX_TRY(dsigLocateSignature(document, context));
    QX_TRY(digestManifests(context, writesKeyInfo));
    Bytes digest;
    QX_TRY(dsigDigestReferenceOld(context, digest));
    // It is not what gets signed, but a template that has no canonical SignedInfo is refused all the same.
    std::string signedInfo;
    QX_TRY(canonicalSignedInfo(context, signedInfo));
    return signAndFinish(context, textOf(ByteView{digest}));
}

}  // namespace vela
