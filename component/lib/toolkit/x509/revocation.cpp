/*
 * Judges one certificate by one CRL and answers with a verify error. crlCovers comes first, when
 * qxxCrypt_GetCRL in store.cpp picks among CRLs whose signature it has verified; nothing here
 * verifies one. checkAgainstCrl then tests the CRL's dates, looks up the certificate's serial
 * number and, only if no revocation counts, asks whether the CRL can be relied on for that. No
 * state is kept between calls.
 */
#include "toolkit/x509/revocation.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <vector>

#include "support/owned.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/crl.h"

namespace vela {
namespace {

using ScopePtr = Owned<ISSUING_DIST_POINT, ISSUING_DIST_POINT_free>;

/// The extensions of a CRL and of its entries that may be critical. Any other, such as the mark of a delta
/// CRL, may change what it means that a certificate is not listed.
constexpr int kKnownExtensions[] = {NID_authority_key_identifier, NID_issuing_distribution_point,
                                    NID_crl_number, NID_crl_reason};

int errorOfEntry(const X509_REVOKED* entry) {
    const long reason = reasonOf(entry);
    return isReportedReason(reason) ? kRevokedForReason + static_cast<int>(reason) : X509_V_ERR_CERT_REVOKED;
}

// Measures against currentMoment, not the checkTime of checkAgainstCrl. Both ends are inclusive: a
// CRL whose thisUpdate or nextUpdate equals now is current.
int checkCurrent(const X509_CRL* crl) {
    const std::int64_t now = currentMoment();
    const auto lastUpdate = momentOf(X509_CRL_get0_lastUpdate(crl));
    if (!lastUpdate) return X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD;
    if (*lastUpdate > now) return X509_V_ERR_CRL_NOT_YET_VALID;
    // nextUpdate is optional, so a CRL without one does not expire here, while one that is present
    // but unreadable is an error.
    if (!X509_CRL_get0_nextUpdate(crl)) return X509_V_OK;
    const auto nextUpdate = momentOf(X509_CRL_get0_nextUpdate(crl));
    if (!nextUpdate) return X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD;
    return *nextUpdate < now ? X509_V_ERR_CRL_HAS_EXPIRED : X509_V_OK;
}

bool areUnderstood(const STACK_OF(X509_EXTENSION) * extensions) {
    return std::ranges::all_of(itemsOf<X509_EXTENSION>(extensions), [](X509_EXTENSION* extension) {
        return !X509_EXTENSION_get_critical(extension) ||
               std::ranges::count(kKnownExtensions, OBJ_obj2nid(X509_EXTENSION_get_object(extension))) > 0;
    });
}

bool isUnderstood(X509_CRL* crl) {
    return areUnderstood(X509_CRL_get0_extensions(crl)) &&
           std::ranges::all_of(itemsOf<X509_REVOKED>(X509_CRL_get_REVOKED(crl)), areUnderstood,
                               X509_REVOKED_get0_extensions);
}

/// Lends the names of a distribution point, which may be NULL. A relative name is completed by the issuer's.
std::vector<GENERAL_NAME> namesOf(DIST_POINT_NAME* point, const X509_NAME* issuer) {
    if (!point) return {};
    if (point->type == kRelativeName) {
        // The full name is built in the point's own dpname, so the result is valid only while the
        // point lives.
        if (!DIST_POINT_set_dpname(point, issuer)) return {};
        return {{.type = GEN_DIRNAME, .d = {.directoryName = point->dpname}}};
    }
    std::vector<GENERAL_NAME> names;
    for (const GENERAL_NAME* name : itemsOf<GENERAL_NAME>(point->name.fullname)) names.push_back(*name);
    return names;
}

// One name in common is enough. A missing point yields no names and so matches nothing.
bool isSamePoint(DIST_POINT_NAME* a, DIST_POINT_NAME* b, const X509_NAME* issuer) {
    std::vector<GENERAL_NAME> others = namesOf(b, issuer);
    for (GENERAL_NAME& first : namesOf(a, issuer)) {
        for (GENERAL_NAME& second : others) {
            if (GENERAL_NAME_cmp(&first, &second) == 0) return true;
        }
    }
    return false;
}

}  // namespace

bool isReportedReason(long reason) {
    return (reason >= CRL_REASON_UNSPECIFIED && reason <= CRL_REASON_CERTIFICATE_HOLD) ||
           reason == CRL_REASON_REMOVE_FROM_CRL;
}

long reasonOf(const X509_REVOKED* entry) {
    // NULL also when the extension cannot be decoded or occurs twice; such an entry still counts
    // as revoked, only without a reason.
    const Owned<ASN1_ENUMERATED, ASN1_ENUMERATED_free> code{
        static_cast<ASN1_ENUMERATED*>(X509_REVOKED_get_ext_d2i(entry, NID_crl_reason, nullptr, nullptr))};
    return code ? ASN1_ENUMERATED_get(code.get()) : CRL_REASON_NONE;
}

bool crlCovers(const X509_CRL* crl, X509* cert) {
    // Absence is settled here because the decoder below returns NULL for a missing extension and
    // an unreadable one alike. Past this line NULL means unreadable, and the CRL is turned down.
    if (X509_CRL_get_ext_by_NID(crl, NID_issuing_distribution_point, -1) < 0) return true;
    const ScopePtr scope{static_cast<ISSUING_DIST_POINT*>(
        X509_CRL_get_ext_d2i(crl, NID_issuing_distribution_point, nullptr, nullptr))};
    if (!scope || scope->onlyattr || scope->onlysomereasons || scope->indirectCRL) return false;
    if (X509_get_extension_flags(cert) & EXFLAG_CA ? scope->onlyuser : scope->onlyCA) return false;
    if (!scope->distpoint) return true;
    const Owned<CRL_DIST_POINTS, CRL_DIST_POINTS_free> points{
        static_cast<CRL_DIST_POINTS*>(X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr))};
    return std::ranges::any_of(itemsOf<DIST_POINT>(points.get()), [&](const DIST_POINT* point) {
        return isSamePoint(point->distpoint, scope->distpoint, X509_CRL_get_issuer(crl));
    });
}

int qxxCrypt_CheckRevoked(X509_CRL* crl, const X509* cert, std::optional<std::int64_t>& date) {
    for (const X509_REVOKED* entry : itemsOf<X509_REVOKED>(X509_CRL_get_REVOKED(crl))) {
        // A serial number is unique only within one issuer, so the CRL must come from the
        // certificate's own. The first match decides.
        if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(entry), X509_get0_serialNumber(cert)) != 0)
            continue;
        date = momentOf(X509_REVOKED_get0_revocationDate(entry));
        return errorOfEntry(entry);
    }
    return X509_V_OK;
}

int checkAgainstCrl(X509_CRL* crl, X509* issuer, X509* cert, std::optional<std::int64_t> checkTime) {
    if (const int error = checkCurrent(crl); error != X509_V_OK) return error;
    std::optional<std::int64_t> date;
    const int revocation = qxxCrypt_CheckRevoked(crl, cert, date);
    // Without checkTime, or with a date that cannot be read, the revocation counts. With checkTime
    // 1000, a date of 1001 came later and one of 1000 did not.
    const bool cameLater = checkTime && date && *date > *checkTime;
    if (revocation != X509_V_OK && !cameLater) return revocation;
    // These two checks guard only the answer that nothing is revoked; a revocation that counts has
    // been returned above, whatever they would say. For an issuer without a keyUsage extension
    // X509_get_key_usage has all bits set, so it passes.
    if (!(X509_get_key_usage(issuer) & KU_CRL_SIGN)) return X509_V_ERR_KEYUSAGE_NO_CRL_SIGN;
    return isUnderstood(crl) ? X509_V_OK : X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION;
}

}  // namespace vela
