/*
 * Adds, sorts, finds and reads the entries of a CRL. An entry is built completely and then handed
 * to the CRL, which owns it from then on. Look-ups wrap the wanted serial number in a temporary
 * entry and compare it with those listed, by binary search if the list is sorted and one by one if
 * not. Reasons are translated between result codes and the numbers that X.509 stores.
 */
#include "toolkit/x509/crl_entries.h"

#include <openssl/x509v3.h>

#include <algorithm>

#include "toolkit/core/asn1_values.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/revocation.h"

namespace vela {
namespace {

using EntryPtr = Owned<X509_REVOKED, X509_REVOKED_free>;

constexpr int kNoReason = 0;

/// The order in which OpenSSL sorts and searches a CRL's entries too.
int qxxCrypt_RevokedCompare(const X509_REVOKED* a, const X509_REVOKED* b) {
    // The shorter number comes first, and numbers of equal length are compared byte by byte: FF,
    // of one byte, sorts before 01 00, of two.
    return ASN1_STRING_cmp(X509_REVOKED_get0_serialNumber(a), X509_REVOKED_get0_serialNumber(b));
}

// Serves both for entries to be added and for the one a search compares with. OpenSSL copies the
// serial number, so the caller keeps its own.
int newEntry(ASN1_INTEGER* serial, EntryPtr& entry) {
    entry.reset(X509_REVOKED_new());
    if (!entry) return kOutOfMemory;
    return X509_REVOKED_set_serialNumber(entry.get(), serial) ? kOk : kCallFailed;
}

int addReason(X509_REVOKED* entry, int reason) {
    // kCertRevoked + 1 is stored as 1, and a number that is no such code is stored as given.
    // kCertRevoked itself stores an explicit 0, whereas a reason of 0 never gets here and leaves
    // the entry without the extension.
    const int number = isReportedReason(reason - kCertRevoked) ? reason - kCertRevoked : reason;
    const Owned<ASN1_ENUMERATED, ASN1_ENUMERATED_free> code{ASN1_ENUMERATED_new()};
    if (!code || !ASN1_ENUMERATED_set(code.get(), number)) return kOutOfMemory;
    // OpenSSL may return a negative number for a failure, so the result is compared with 0 instead
    // of being taken as a truth value.
    return X509_REVOKED_add1_ext_i2d(entry, NID_crl_reason, code.get(), 0, 0) > 0 ? kOk : kCallFailed;
}

// The date and the reason are dealt with before the entry joins the list, so a bad one leaves the
// list unchanged.
int qxxCrypt_CRLAddRevokedEntry(X509_CRL* crl, ASN1_INTEGER* serial, const char* date, int reason) {
    if (reason < 0) return kBadArgument;
    TimePtr time;
    QX_TRY(timeFromText(date, time));
    EntryPtr entry;
    QX_TRY(newEntry(serial, entry));
    if (!X509_REVOKED_set_revocationDate(entry.get(), time.get())) return kCallFailed;
    if (reason != kNoReason) {
        QX_TRY(addReason(entry.get(), reason));
        // The reason is an extension of the entry, which X.509 allows from version 2 on.
        if (!X509_CRL_set_version(crl, X509_CRL_VERSION_2)) return kCallFailed;
    }
    // The CRL takes ownership only if the call succeeds. The entry is therefore released first,
    // and freed by hand on failure.
    X509_REVOKED* added = entry.release();
    if (X509_CRL_add0_revoked(crl, added)) return kOk;
    X509_REVOKED_free(added);
    return kOutOfMemory;
}

int readEntry(const X509_REVOKED* entry, char* date, int& reason) {
    QX_TRY(qxxCrypt_ASN1TimeToText(X509_REVOKED_get0_revocationDate(entry), 0, date));
    const long given = reasonOf(entry);
    const long number = given == CRL_REASON_NONE ? CRL_REASON_UNSPECIFIED : given;
    // Reason 1 is read as kCertRevoked + 1, and a missing one as kCertRevoked + 0. For a number
    // without a code, such as 9, the reason becomes kCallFailed while the function still returns
    // kOk, as the entry was read.
    reason = isReportedReason(number) ? kCertRevoked + static_cast<int>(number) : kCallFailed;
    return kOk;
}

// The result still belongs to the list. A CRL without entries may have a null list, which OpenSSL
// takes as sorted; the search then gives -1, and the value at -1 is null.
const X509_REVOKED* findEntry(STACK_OF(X509_REVOKED) * list, X509_REVOKED* wanted) {
    // OpenSSL's search would first sort a list that is not sorted, and so change what is signed.
    if (sk_X509_REVOKED_is_sorted(list))
        return sk_X509_REVOKED_value(list, sk_X509_REVOKED_find(list, wanted));
    // An unsorted list is searched in its own order, so of several entries with the same serial
    // number the first is found.
    const auto entries = itemsOf<X509_REVOKED>(list);
    const auto found = std::ranges::find_if(
        entries, [&](const X509_REVOKED* entry) { return qxxCrypt_RevokedCompare(entry, wanted) == 0; });
    return found == entries.end() ? nullptr : *found;
}

int qxxCrypt_CRLFindRevoked(X509_CRL* crl, ASN1_INTEGER* serial, char* date, int* reason) {
    if (!date || !reason) return kBadArgument;
    EntryPtr wanted;
    QX_TRY(newEntry(serial, wanted));
    if (const X509_REVOKED* entry = findEntry(X509_CRL_get_REVOKED(crl), wanted.get()))
        return readEntry(entry, date, *reason);
    // The reason tells the cases apart: a listed entry without a reason gives kCertRevoked, not 0.
    date[0] = '\0';
    *reason = kNoReason;
    return kOk;
}

int entryCount(X509_CRL* crl) {
    // OpenSSL counts -1 for a null list, which is how a CRL without entries may appear.
    return std::max(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(crl)), 0);
}

}  // namespace

int QXXCrypt_CRLAddRevoked(QXXCryptHandle* hCRL, const char* serial, const char* date, int reason) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        IntegerPtr number;
        QX_TRY(serialFromText(serial, number));
        return qxxCrypt_CRLAddRevokedEntry(crl, number.get(), date, reason);
    });
}

int QXXCrypt_CRLAddCertRevoked(QXXCryptHandle* hCRL, const QXXCryptHandle* hCert, const char* date,
                               int reason) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        X509* cert = nullptr;
        QX_TRY(unwrap(hCert, "hCert", cert));
        ASN1_INTEGER* serial = X509_get_serialNumber(cert);
        // A new X509 has a serial number of no bytes until one is set, and such a certificate
        // cannot be listed.
        if (stringBytes(serial).empty()) return kCallFailed;
        return qxxCrypt_CRLAddRevokedEntry(crl, serial, date, reason);
    });
}

// The order of the entries is part of the signed content, so sorting belongs before the signing: a
// signature made earlier no longer fits the new order. A CRL without entries counts as sorted.
int QXXCrypt_CRLSortRevoked(QXXCryptHandle* hCRL) {
    return withObject<X509_CRL>(hCRL, "hCRL", [](X509_CRL* crl) {
        return entryCount(crl) == 0 || X509_CRL_sort(crl) ? kOk : kCallFailed;
    });
}

int QXXCrypt_CRLGetRevoked(const QXXCryptHandle* hCRL, const char* serial, char* date, int* reason) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        IntegerPtr number;
        QX_TRY(serialFromText(serial, number));
        return qxxCrypt_CRLFindRevoked(crl, number.get(), date, reason);
    });
}

int QXXCrypt_CRLGetCertRevoked(const QXXCryptHandle* hCRL, const QXXCryptHandle* hCert, char* date,
                               int* reason) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        X509* cert = nullptr;
        QX_TRY(unwrap(hCert, "hCert", cert));
        return qxxCrypt_CRLFindRevoked(crl, X509_get_serialNumber(cert), date, reason);
    });
}

int QXXCrypt_CRLGetRevokedCount(const QXXCryptHandle* hCRL, int* count) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        if (!count) return kBadArgument;
        *count = entryCount(crl);
        return kOk;
    });
}

int QXXCrypt_CRLGetRevokedInfo(const QXXCryptHandle* hCRL, int index, QXXCryptBlob* serial, char* date,
                               int* reason) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](X509_CRL* crl) {
        if (!serial || !date || !reason) return kBadArgument;
        // OpenSSL gives null for a null list, a negative index and one past the end, so the one
        // check below covers them all.
        const X509_REVOKED* entry = sk_X509_REVOKED_value(X509_CRL_get_REVOKED(crl), index);
        if (!entry) return kCallFailed;
        // Nothing is written unless all can be.
        char entryDate[kTimeTextSize];
        int entryReason = 0;
        QX_TRY(readEntry(entry, entryDate, entryReason));
        // This is the last step that can fail, for instance on a buffer that is too small, so it
        // goes before the date and the reason are handed out.
        QX_TRY(writeBlob(*serial, stringBytes(X509_REVOKED_get0_serialNumber(entry))));
        // Copies the whole array and not just the text, so the caller's buffer must have all
        // kTimeTextSize bytes.
        std::ranges::copy(entryDate, date);
        *reason = entryReason;
        return kOk;
    });
}

}  // namespace vela
