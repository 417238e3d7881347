// The steps that every maker of a PKCS#7 signature shares. The content is hashed where it lies, and the
// signature value comes from the key handle's operations, so a key on a token signs like any other.
//
// A failure also leaves its PKCS#7 reason in OpenSSL's error queue.
#pragma once

#include <openssl/pkcs7.h>

#include "support/bytes.h"
#include "toolkit/core/handle.h"
#include "toolkit/keys/hash.h"
#include "toolkit/x509/cert_list.h"

namespace vela {

struct Signer {
    X509* cert = nullptr;
    const QXXCryptHandle* hKey = nullptr;
    CertListPtr issuers;  ///< Go into the message after `cert`. May be NULL.
};

/// Checks the certificate and key arguments of a signing function, and lends them to `signer`.
int unwrapSigner(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, Signer& signer, CallSite site = {});

/// Gives the signer its issuers up to a self-signed one; none when the store lacks one of them.
int findIssuers(X509_STORE* store, Signer& signer);

/// Queues the reason and returns its code: kOutOfMemory, kBadArgument, kKeyMismatch, else kSigningFailed.
int signingFailure(int reason);

/// Adds a signer info that names the certificate, its type of key and the hash, and lends it.
int qxxCrypt_PKCS7AddSigner(PKCS7* message, X509* cert, const HashAlgorithm& hash, PKCS7_SIGNER_INFO*& info);

/// Checks that the key is the certificate's, and adds all that comes before the signature: the signer info,
/// which it lends, and the certificates and first attributes that the QXXCryptSignFlags in `flags` ask for.
int prepareSignature(PKCS7* message, const Signer& signer, int flags, int hashFlags,
                     PKCS7_SIGNER_INFO*& info);

/// Copies the content into signed data, unless that is detached.
int placeContent(PKCS7* message, ByteView content);

/// Places the content and signs it for each signer info that has been prepared. One that has signed
/// attributes gets the time and the content's digest among them.
int qxxCrypt_PKCS7DataFinal(PKCS7* message, const QXXCryptHandle* hKey, ByteView content);

/// What a signature with attributes covers: their DER as a SET OF, in the order that they have in `info`.
int encodeSignedAttributes(const PKCS7_SIGNER_INFO* info, Bytes& der);

}  // namespace vela
