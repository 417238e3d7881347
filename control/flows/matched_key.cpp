#include "control/flows/matched_key.h"

#include "control/flows/flow_log.h"
#include "control/flows/token_certificate.h"

namespace vela {

int readMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, QXXP11_Object& key) {
    QXXP11_PrivateKeyDetail wanted;
    if (const auto* detail = detailOf<QXXP11_CertificateDetail>(certificate)) wanted.id = detail->id;
    key = {};
    key.kind = kObjectPrivateKey;
    key.isPrivate = true;
    key.detail = std::move(wanted);
    return timed("QXXP11_ReadObject", [&] { return QXXP11_ReadObject(&session, &key); });
}

int internalFindMatchedKey(QXXP11_Session& session, const QXXP11_Object& certificate, HandlePtr& hCert,
                           QXXP11_Object& key) {
    QX_TRY(readMatchedKey(session, certificate, key));
    return decodeCertificate(certificate, hCert);
}

}  // namespace vela
