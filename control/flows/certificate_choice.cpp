/*
 * Finds the certificate on the card to sign with or to encrypt to. For signing, the one labelled
 * kSigningLabel comes first; without it, and for encryption, the certificates are listed and
 * chooseLatest picks one by usage and time. A choice is the list together with the index of the
 * selected entry. It is built in full before it is moved to the caller, so a failure leaves the
 * caller's choice as it was.
 */
#include "control/flows/certificate_choice.h"

#include <openssl/x509v3.h>

#include <string>

#include "control/flows/flow_log.h"
#include "control/flows/token_certificate.h"
#include "pkcs11/key_bridge.h"
#include "support/format.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kFlowLogSource;
constexpr char kSigningLabel[] = "cert1";

struct Candidate {
    int usage = 0;
    std::string time;  ///< A later time is a greater text.
};

int examine(const QXXP11_Object& certificate, int wantedUsage, int flags, Candidate& out) {
    HandlePtr hCert;
    QX_TRY(readKeyUsage(certificate, hCert, out.usage));
    // One common bit is enough here.
    if (!(out.usage & wantedUsage)) return kNoUsableCertificate;
    if (flags & kFlagValidNow) QX_TRY(QXXCrypt_ValidateCertificate(hCert.get(), nullptr, kTimeNow));

    // Chooses which of the certificate's two dates ranks it: the end of its validity with
    // kFlagByNotAfter, else the start.
    const auto readTime = flags & kFlagByNotAfter ? QXXCrypt_CertGetNotAfter : QXXCrypt_CertGetNotBefore;
    char time[kTimeTextSize] = {};
    QX_TRY(readTime(hCert.get(), 0, time));
    out.time = time;
    return kOk;
}

int listAndChoose(QXXP11_Session& session, int wantedUsage, int flags, CertificateChoice& out) {
    CertificateChoice choice;
    QX_TRY(QXXVELA_ListCerts(session, flags, choice.certs));
    QX_TRY(chooseLatest(choice.certs, wantedUsage, flags, choice.selected));
    out = std::move(choice);
    return kOk;
}

}  // namespace

int chooseLatest(const QXXP11_ObjectList& certs, int wantedUsage, int flags, int& selected) {
    // An exact comparison: a combination of usages is not treated as signing.
    const bool signing = wantedUsage == KU_DIGITAL_SIGNATURE;
    // What was encrypted to a certificate must still open after it has expired.
    if (!signing) flags &= ~kFlagValidNow;

    int result = kNoUsableCertificate;
    std::string latest;
    for (int i = 0; i < lengthOf(certs); ++i) {
        Candidate candidate;
        result = examine(certs[i], wantedUsage, flags, candidate);
        if (result != kOk) continue;
        // Strictly greater, so of two with the same time the earlier in the list stays.
        if (candidate.time > latest) {
            latest = candidate.time;
            selected = i;
        }
        // For signing, the first usable certificate without key encipherment ends the search.
        // Given one with both usages from 2023 and two for signing alone from 2024 and 2025, index
        // 1 is selected and the third is not examined.
        if (signing && !(candidate.usage & KU_KEY_ENCIPHERMENT)) break;
    }
    // Once one is found, a later certificate's failure no longer counts. If none is, the caller
    // gets the code of the last one examined, or kNoUsableCertificate for an empty list, and
    // selected is not written.
    return latest.empty() ? result : kOk;
}

int QXXVELA_ListCerts(QXXP11_Session& session, int flags, QXXP11_ObjectList& out) {
    const auto list = [&] {
        CertificateChoice labelled;
        // If the labelled certificate is found, it alone makes up the list. If reading it fails,
        // that error is dropped and the full listing follows.
        if ((flags & kFlagCert1First) && QXXVELA_GetCert(session, kSigningLabel, labelled) == kOk) {
            out = std::move(labelled.certs);
            return kOk;
        }
        QXXP11_Object filter;
        filter.kind = kObjectCertificate;
        return QXXP11_GetObjectList(&session, &filter, &out);
    };
    return timed("QXXVELA_ListCerts", list, [&] { return formatText("count %d", lengthOf(out)); });
}

int QXXVELA_GetCert(QXXP11_Session& session, const char* label, CertificateChoice& out) {
    QXXP11_Object certificate;
    QX_TRY(QXXP11Crypt_ReadObjectByLabel(&session, label, kObjectCertificate, false, 0, &certificate));
    QX_TRACE();
    qxlog_hexdump(kLogDebug, kSigningLabel, derOf(certificate).data(), lengthOf(derOf(certificate)));
    out = {.certs = {std::move(certificate)}, .selected = 0};
    return kOk;
}

int QXXVELA_GetCertKUSign(QXXP11_Session& session, int flags, CertificateChoice& out) {
    // The labelled certificate is taken without looking at its key usage or at the flags; they
    // matter only for the search below.
    if (QXXVELA_GetCert(session, kSigningLabel, out) == kOk) return kOk;
    return listAndChoose(session, KU_DIGITAL_SIGNATURE, flags, out);
}

int QXXVELA_GetCertKUEncrypt(QXXP11_Session& session, int flags, CertificateChoice& out) {
    // As this is not the signing usage, chooseLatest ignores kFlagValidNow and goes through the
    // whole list.
    return listAndChoose(session, KU_DATA_ENCIPHERMENT, flags, out);
}

}  // namespace vela
