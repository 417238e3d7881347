#include "toolkit/containers/pkcs12_contents.h"

#include <memory>
#include <optional>
#include <utility>

#include "support/guard.h"
#include "toolkit/containers/pkcs8.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/cert_list.h"

namespace vela {
namespace {

void freeSafes(STACK_OF(PKCS7) * safes) {
    sk_PKCS7_pop_free(safes, PKCS7_free);
}

void freeBags(STACK_OF(PKCS12_SAFEBAG) * bags) {
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

using SafesPtr = Owned<STACK_OF(PKCS7), freeSafes>;
using BagsPtr = Owned<STACK_OF(PKCS12_SAFEBAG), freeBags>;

/// Checks the MAC, and gives the encoding of `password` that opens the file; nothing when none does. "No
/// password" has two encodings, NULL and the empty text, and writers use both.
std::optional<const char*> passwordOpeningMac(PKCS12* p12, const char* password) {
    const int length = lengthOf(textOf(password));
    if (length == 0) {
        if (PKCS12_verify_mac(p12, nullptr, 0)) return nullptr;
        password = "";
    }
    if (PKCS12_verify_mac(p12, password, length)) return password;
    return std::nullopt;
}

int addKey(const PKCS8_PRIV_KEY_INFO* info, QXXCryptP12Lists& lists) {
    KeyPtr key{info ? EVP_PKCS82PKEY(info) : nullptr};
    if (!key) return kP12BadBag;
    lists.keys.push_back(std::move(key));
    return kOk;
}

int addCertificate(const PKCS12_SAFEBAG* bag, QXXCryptP12Lists& lists) {
    if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) return kOk;
    CertPtr cert{PKCS12_SAFEBAG_get1_cert(bag)};
    if (!cert) return kP12BadBag;
    auto& list = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID) ? lists.userCerts : lists.caCerts;
    list.push_back(std::move(cert));
    return kOk;
}

int parseBag(const PKCS12_SAFEBAG* bag, const char* password, int passwordLength, QXXCryptP12Lists& lists) {
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag: return addKey(PKCS12_SAFEBAG_get0_p8inf(bag), lists);
        case NID_pkcs8ShroudedKeyBag:
            return addKey(Pkcs8Ptr{PKCS12_decrypt_skey(bag, password, passwordLength)}.get(), lists);
        case NID_certBag: return addCertificate(bag, lists);
        case NID_safeContentsBag:
            return qxxCrypt_P12ParseBags(PKCS12_SAFEBAG_get0_safes(bag), password, passwordLength, lists);
        default: return kOk;
    }
}

int parseSafe(PKCS7* safe, const char* password, QXXCryptP12Lists& lists) {
    const bool encrypted = PKCS7_type_is_encrypted(safe);
    if (!encrypted && !PKCS7_type_is_data(safe)) return kOk;
    const int length = lengthOf(textOf(password));
    const BagsPtr bags{encrypted ? PKCS12_unpack_p7encdata(safe, password, length)
                                 : PKCS12_unpack_p7data(safe)};
    return bags ? qxxCrypt_P12ParseBags(bags.get(), password, length, lists) : kP12BagsUnreadable;
}

/// The checks that all getters share.
int checkUnpacked(const QXXCryptHandle* hP12, const void* out, CallSite site) {
    PKCS12* p12 = nullptr;
    QX_TRY(unwrap(hP12, "hP12", p12, site));
    if (!out) return kBadArgument;
    return hP12->p12Lists ? kOk : kP12NotUnpacked;
}

template <class List>
int getCount(const QXXCryptHandle* hP12, List QXXCryptP12Lists::*list, int* count, CallSite site = {}) {
    return guarded([&] {
        QX_TRY(checkUnpacked(hP12, count, site));
        *count = lengthOf(hP12->p12Lists->*list);
        return kOk;
    });
}

int share(const KeyPtr& key, QXXCryptHandle** out) {
    return EVP_PKEY_up_ref(key.get()) ? wrapPrivateKey(KeyPtr{key.get()}, out) : kCallFailed;
}

int share(const CertPtr& cert, QXXCryptHandle** out) {
    return wrap(shareCert(cert.get()), out);
}

template <class List>
int getItem(const QXXCryptHandle* hP12, List QXXCryptP12Lists::*list, int index, int noSuchItem,
            QXXCryptHandle** out, CallSite site = {}) {
    return guarded([&] {
        QX_TRY(checkUnpacked(hP12, out, site));
        const List& items = hP12->p12Lists->*list;
        if (index >= lengthOf(items)) return kIndexOutOfRange;
        return index < 0 ? noSuchItem : share(items[index], out);
    });
}

}  // namespace

int QXXCrypt_P12Unpack(QXXCryptHandle* hP12, const char* password, int /*reserved*/) {
    return withObject<PKCS12>(hP12, "hP12", [&](PKCS12* p12) {
        QXXCrypt_Init();
        const auto opening = passwordOpeningMac(p12, password);
        if (!opening) return kWrongPassword;
        const SafesPtr safes{PKCS12_unpack_authsafes(p12)};
        if (!safes) return kP12SafesUnreadable;

        auto lists = std::make_unique<QXXCryptP12Lists>();
        for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
            QX_TRY(parseSafe(sk_PKCS7_value(safes.get(), i), *opening, *lists));
        }
        qxxCrypt_FreeP12Lists(std::exchange(hP12->p12Lists, lists.release()));
        return kOk;
    });
}

int qxxCrypt_P12ParseBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char* password, int passwordLength,
                          QXXCryptP12Lists& lists) {
    // OpenSSL's decoder has bounded the depth of the nesting.
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        QX_TRY(parseBag(sk_PKCS12_SAFEBAG_value(bags, i), password, passwordLength, lists));
    }
    return kOk;
}

int QXXCrypt_P12GetPrivateKeyCount(const QXXCryptHandle* hP12, int /*reserved*/, int* count) {
    return getCount(hP12, &QXXCryptP12Lists::keys, count);
}

int QXXCrypt_P12GetCACertificateCount(const QXXCryptHandle* hP12, int /*reserved*/, int* count) {
    return getCount(hP12, &QXXCryptP12Lists::caCerts, count);
}

int QXXCrypt_P12GetUserCertificateCount(const QXXCryptHandle* hP12, int /*reserved*/, int* count) {
    return getCount(hP12, &QXXCryptP12Lists::userCerts, count);
}

int QXXCrypt_P12GetPrivateKey(const QXXCryptHandle* hP12, int index, int /*reserved*/, QXXCryptHandle** out) {
    return getItem(hP12, &QXXCryptP12Lists::keys, index, kP12NoSuchKey, out);
}

int QXXCrypt_P12GetCACertificate(const QXXCryptHandle* hP12, int index, int /*reserved*/,
                                 QXXCryptHandle** out) {
    return getItem(hP12, &QXXCryptP12Lists::caCerts, index, kP12NoSuchCertificate, out);
}

int QXXCrypt_P12GetUserCertificate(const QXXCryptHandle* hP12, int index, int /*reserved*/,
                                   QXXCryptHandle** out) {
    return getItem(hP12, &QXXCryptP12Lists::userCerts, index, kP12NoSuchCertificate, out);
}

}  // namespace vela
