// OpenSSL keeps the DER of the signed part of a certificate, a request or a CRL as it decoded it, and goes on
// using those bytes after a field has been changed in place. encodeAfresh has it encode that part from the
// fields, now and at every later encoding; it is called wherever such an object changes, and on decoding.
// An object that is not complete yet cannot be encoded now, which is no fault of the change: such a failure
// leaves nothing in OpenSSL's error queue.
#pragma once

#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdint>

namespace vela {

template <class T>
void encodeAfresh(T* object, int (*reencode)(T*, unsigned char**)) {
    ERR_set_mark();
    reencode(object, nullptr);
    ERR_pop_to_mark();
}

inline void encodeAfresh(X509* cert) {
    encodeAfresh(cert, i2d_re_X509_tbs);
}

inline void encodeAfresh(X509_REQ* request) {
    encodeAfresh(request, i2d_re_X509_REQ_tbs);
}

inline void encodeAfresh(X509_CRL* crl) {
    encodeAfresh(crl, i2d_re_X509_CRL_tbs);
}

/// A d2i function of OpenSSL, with the decoded object ready to be changed.
template <class T, T* (*decode)(T**, const unsigned char**, long)>
T* decodeEditable(T** reused, const std::uint8_t** cursor, long length) {
    T* object = decode(reused, cursor, length);
    if (object) encodeAfresh(object);
    return object;
}

}  // namespace vela
