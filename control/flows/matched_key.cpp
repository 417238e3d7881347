/*
 * Goes from a certificate object to its private key in up to three stages: read the key object by
 * the certificate's id, decode the certificate, then make a key handle and compare the two public
 * halves. Each function builds on the one before and stops at the first failure.
 */
#include "control/flows/matched_key.h"

#include "control/flows/certificate_choice.h"
#include "control/flows/flow_log.h"
#include "pkcs11/key_bridge.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/x509/certificate.h"

namespace vela {
namespace {

int checkKeyFits(const QXXCryptHandle* hKey, const QXXCryptHandle* hCert) {
    X509* cert = nullptr;
    QX_TRY(unwrap(hCert, "hCert", cert));
    return qxxCrypt_CheckKeyMatch(hKey, X509_get0_pubkey(cert));
}

}  // namespace

int readMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, QXXP11_Object& key) {
    QXXP11_PrivateKeyDetail wanted;
    if (const auto* detail = detailOf<QXXP11_CertificateDetail>(certificate)) wanted.id = detail->id;
    key = {};
    key.kind = kObjectPrivateKey;
    key.isPrivate = true;
    // The object is both question and answer: kind, isPrivate and the id say what to look for, and
    // QXXP11_ReadObject fills in the same object.
    key.detail = std::move(wanted);
    return timed("QXXP11_ReadObject", [&] { return QXXP11_ReadObject(&session, &key); });
}

int internalFindMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, HandlePtr& hCert,
                           QXXP11_Object& key) {
    QX_TRY(readMatchedKey(session, certificate, key));
    return decodeCertificate(certificate, hCert);
}

int internalFindMatchedKeyHandle(QXXP11_Session& session, const QXXP11_Object& certificate, HandlePtr& hCert,
                                 HandlePtr& hKey) {
    QXXP11_Object key;
    QX_TRY(internalFindMatchedKey(session, certificate, hCert, key));
    QX_TRY(QXXP11Crypt_P11ToKeyHandle(&session, &key, 0, outPtr(hKey)));
    // Needs both handles, so it can only come last.
    return checkKeyFits(hKey.get(), hCert.get());
}

}  // namespace vela
