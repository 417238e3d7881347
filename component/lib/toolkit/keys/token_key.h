// Where the toolkit meets a key on a token: an RSA or EC object whose method sends the work to the token, and
// which carries a TokenKeyLink.
//
// The link is the object's application data, the one extra-data index that OpenSSL reserves. Any other fixed
// index could be handed to whoever registers one. Such a key must not be duplicated, as the copy would have
// the method without the link, and must not be used by two threads at once.
#pragma once

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "support/result.h"
#include "toolkit/keys/hash.h"

namespace vela {

/// The base of the record by which a method finds its key on the token. The token's side owns it.
///
/// An RSA method is asked for RSA_PKCS1_PADDING, RSA_NO_PADDING, RSA_PKCS1_OAEP_PADDING, or
/// RSA_PKCS1_PSS_PADDING with the bare digest. OpenSSL's own CMS and EVP code does OAEP and PSS itself, over
/// RSA_NO_PADDING. An EC method is asked through its sign_sig and compute_key.
struct TokenKeyLink {
    /// To the method: the hash of OAEP or PSS, and of their MGF1. NULL means SHA-1.
    const HashAlgorithm* hash = nullptr;
    /// From the method: the result code of a failed operation.
    int result = kOk;
    /// To the method: the caller will take OAEP with `hash` off the result of RSA_NO_PADDING, so a token that
    /// has only OAEP will serve too.
    bool callerRemovesOaep = false;
};

/// Attaches the link, or with NULL detaches it, which its owner does before freeing it. False when there is
/// no memory, or the key is neither RSA nor EC.
bool setTokenLink(EVP_PKEY* key, TokenKeyLink* link);

/// NULL for a key in memory.
TokenKeyLink* tokenLink(const EVP_PKEY* key);
TokenKeyLink* tokenLink(const RSA* rsa);
TokenKeyLink* tokenLink(const EC_KEY* ecKey);

/// The scope of one operation on any key. Neither the hash nor the result code passes from one operation to
/// another.
class KeyOperation {
public:
    explicit KeyOperation(const EVP_PKEY* key, const HashAlgorithm* hash = nullptr) : link_(tokenLink(key)) {
        if (link_) *link_ = {hash, kOk};
    }
    KeyOperation(const KeyOperation&) = delete;
    KeyOperation& operator=(const KeyOperation&) = delete;
    ~KeyOperation() {
        if (link_) *link_ = {nullptr, link_->result};
    }

    /// See TokenKeyLink::callerRemovesOaep. Nothing is announced without a hash.
    void announceOaep() const {
        if (link_) link_->callerRemovesOaep = link_->hash != nullptr;
    }

    bool isOnToken() const { return link_ != nullptr; }

    /// The code to report after a failure: the token's if it left one.
    int failure(int otherwise) const { return link_ && link_->result != kOk ? link_->result : otherwise; }

private:
    TokenKeyLink* link_;
};

}  // namespace vela
