/*
 * Builds the algorithm identifiers for PSS and OAEP and reads the hash back out of an OAEP one.
 * The parameter structures are temporary: they are encoded into the identifier and then freed.
 */
#include "toolkit/containers/rsa_parameters.h"

#include <openssl/rsa.h>

#include "support/owned.h"

namespace vela {
namespace {

using OaepParametersPtr = Owned<RSA_OAEP_PARAMS, RSA_OAEP_PARAMS_free>;

// The first call sets the OID and clears old parameters; the second stores `parameters` as an
// encoded SEQUENCE. The caller keeps ownership of `parameters`.
bool setAlgorithm(X509_ALGOR* algorithm, int nid, void* parameters, const ASN1_ITEM* type) {
    return X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr) &&
           ASN1_TYPE_pack_sequence(type, parameters, &algorithm->parameter);
}

// The fields belong to the caller's structure, which frees them even when a later step fails. The
// hash must be set before the mask, because MGF1 takes the encoded hash identifier as its
// parameter.
bool setHashAndMask(X509_ALGOR*& hashField, X509_ALGOR*& maskField, const HashAlgorithm& hash) {
    hashField = X509_ALGOR_new();
    maskField = X509_ALGOR_new();
    return hashField && maskField &&
           X509_ALGOR_set0(hashField, OBJ_nid2obj(hash.nid), V_ASN1_UNDEF, nullptr) &&
           setAlgorithm(maskField, NID_mgf1, hashField, ASN1_ITEM_rptr(X509_ALGOR));
}

/// SHA-1 and its salt length are the defaults, which DER leaves out.
bool isDefault(const HashAlgorithm& hash) {
    return hash.id == kHashSha1;
}

}  // namespace

bool setPssAlgorithm(X509_ALGOR* algorithm, const HashAlgorithm& hash) {
    const Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free> pss{RSA_PSS_PARAMS_new()};
    if (!pss) return false;
    if (!isDefault(hash)) {
        // For SHA-256 this writes a salt length of 32. For SHA-1 the fields stay NULL and the
        // parameters become an empty sequence.
        pss->saltLength = ASN1_INTEGER_new();
        if (!pss->saltLength || !ASN1_INTEGER_set(pss->saltLength, hash.size) ||
            !setHashAndMask(pss->hashAlgorithm, pss->maskGenAlgorithm, hash))
            return false;
    }
    return setAlgorithm(algorithm, NID_rsassaPss, pss.get(), ASN1_ITEM_rptr(RSA_PSS_PARAMS));
}

bool setOaepAlgorithm(X509_ALGOR* algorithm, const HashAlgorithm& hash) {
    const OaepParametersPtr oaep{RSA_OAEP_PARAMS_new()};
    return oaep && (isDefault(hash) || setHashAndMask(oaep->hashFunc, oaep->maskGenFunc, hash)) &&
           setAlgorithm(algorithm, NID_rsaesOaep, oaep.get(), ASN1_ITEM_rptr(RSA_OAEP_PARAMS));
}

const HashAlgorithm* oaepHashOf(const X509_ALGOR* algorithm) {
    const OaepParametersPtr oaep{static_cast<RSA_OAEP_PARAMS*>(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(RSA_OAEP_PARAMS), algorithm->parameter))};
    // Missing parameters, or ones that aren't a sequence, end up here too.
    if (!oaep) return nullptr;
    // A missing hash field means the default, SHA-1, which mirrors what setOaepAlgorithm leaves
    // out.
    const int nid = oaep->hashFunc ? OBJ_obj2nid(oaep->hashFunc->algorithm) : NID_sha1;
    // MD5 is refused by name before the general lookup.
    return nid == NID_md5 ? nullptr : hashByNid(nid);
}

}  // namespace vela
