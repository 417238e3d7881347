#include "qxcapi/certificate_fields.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "qxcapi/certificate.h"
#include "qxcapi/failure.h"
#include "qxcapi/memory.h"
#include "qxcapi/object_codec.h"
#include "qxcapi/structure.h"
#include "support/code_page.h"
#include "support/format.h"
#include "support/heap.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";
constexpr DWORD kNameLayout = CERT_X500_NAME_STR | CERT_NAME_STR_NO_QUOTING_FLAG | CERT_NAME_STR_CRLF_FLAG;
constexpr std::array kVersionNames{"V1", "V2", "V3"};
constexpr std::int64_t kTicksPerMinute = 600'000'000;
constexpr int kMinutesPerHour = 60;
constexpr int kLastYear = 9999;

struct SubjectAttribute {
    unsigned flag;
    const char* oid;
};

constexpr SubjectAttribute kSubjectAttributes[] = {
    {kSubjectCommonName, szOID_COMMON_NAME},         {kSubjectEmail, szOID_RSA_emailAddr},
    {kSubjectOrganization, szOID_ORGANIZATION_NAME}, {kSubjectUnit, szOID_ORGANIZATIONAL_UNIT_NAME},
    {kSubjectCountry, szOID_COUNTRY_NAME},           {kSubjectSerialNumber, szOID_DEVICE_SERIAL_NUMBER},
};

/// The values of a name that CryptoAPI has turned into UTF-16 while decoding.
constexpr DWORD kWideValues[] = {CERT_RDN_BMP_STRING, CERT_RDN_UTF8_STRING};
/// Those that it leaves as they were encoded, in one byte a character. The others are no text (an encoded
/// blob, an OCTET STRING) or UniversalString's four bytes a character.
constexpr DWORD kNarrowValues[] = {
    CERT_RDN_NUMERIC_STRING, CERT_RDN_PRINTABLE_STRING, CERT_RDN_TELETEX_STRING, CERT_RDN_VIDEOTEX_STRING,
    CERT_RDN_IA5_STRING,     CERT_RDN_GRAPHIC_STRING,   CERT_RDN_VISIBLE_STRING, CERT_RDN_GENERAL_STRING};

/// The frame of a getter: it checks the arguments and hands `read` the certificate's fields.
template <class Read>
int readField(const QXXCAPIHandle* hCert, const void* out, Read read, CallSite site = {}) {
    const auto body = [&] {
        PCCERT_CONTEXT cert = nullptr;
        QX_TRY(unwrapCertificate(hCert, cert));
        return out ? read(*cert->pCertInfo) : kBadArgument;
    };
    return guarded(kLogSource, body, site);
}

template <class Option, class Unit>
int readFromText(const char* text, int (*getter)(const QXXCAPIHandle*, Option, Unit*), Option option,
                 Unit* out) {
    return guarded([&] {
        if (!text) return kBadArgument;
        CapiHandlePtr hCert;
        QX_TRY(QXXCAPI_DecodeObject(outPtr(hCert), kCapiCertificate, text, lengthOf(textOf(text)),
                                    kDecodeText, 0));
        return getter(hCert.get(), option, out);
    });
}

/// Whether the name holds no attribute, so that its text is rightly empty.
bool hasNoAttribute(const CERT_NAME_BLOB& name) {
    const auto info = decodeStructure<CERT_NAME_INFO>(X509_NAME, viewOf(name), CRYPT_DECODE_NOCOPY_FLAG);
    return info && std::all_of(info->rgRDN, info->rgRDN + info->cRDN,
                               [](const CERT_RDN& rdn) { return rdn.cRDNAttr == 0; });
}

/// CertNameToStrW tells no failure: a name that it cannot read comes out as an empty text.
int GetCertSubjectW(CERT_NAME_BLOB& name, wchar_t** out) {
    const DWORD capacity = CertNameToStrW(kAsnEncoding, &name, kNameLayout, nullptr, 0);
    Block<wchar_t> text{allocateZeroed<wchar_t>((capacity + 1) * sizeof(wchar_t))};
    const DWORD written = CertNameToStrW(kAsnEncoding, &name, kNameLayout, text.get(), capacity);
    if (written != capacity || (written <= 1 && !hasNoAttribute(name))) {
        return callFailed(kLogSource, "CertNameToStrW");
    }
    *out = text.release();
    return kOk;
}

int attributeText(const CERT_RDN_ATTR& attribute, wchar_t** out) {
    const ByteView value = viewOf(attribute.Value);
    const DWORD type = attribute.dwValueType;
    if (std::ranges::find(kWideValues, type) != std::end(kWideValues)) {
        *out = newWideText({reinterpret_cast<const wchar_t*>(value.data()), value.size() / sizeof(wchar_t)});
        return kOk;
    }
    if (std::ranges::find(kNarrowValues, type) == std::end(kNarrowValues)) {
        logFailure(kLogSource, formatText("CertFindRDNAttr dwValueType %lu", type).c_str());
        return kCallFailed;
    }
    UtilBlock<char16_t> wide;
    const int count = utilMultiByteToWide(kCodePageAnsi, textOf(value).data(), lengthOf(value), outPtr(wide));
    if (count <= 0) return kOutOfMemory;
    *out = newWideText({asWide(wide.get()), static_cast<std::size_t>(count)});
    return kOk;
}

/// The minutes by which the zone's standard time is behind UTC; 0 when the system cannot tell.
LONG standardBias() {
    TIME_ZONE_INFORMATION zone{};
    return GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ? 0 : zone.Bias;
}

int clockReading(const FILETIME& time, LONG bias, SYSTEMTIME& clock) {
    ULARGE_INTEGER ticks{{time.dwLowDateTime, time.dwHighDateTime}};
    ticks.QuadPart -= bias * kTicksPerMinute;
    const FILETIME shifted{ticks.LowPart, ticks.HighPart};
    return FileTimeToSystemTime(&shifted, &clock) ? kOk : callFailed(kLogSource, "FileTimeToSystemTime");
}

/// The clock is shifted by the very offset that is printed, so the text names the right instant in summer
/// too.
int qxxCAPI_FileTimeToText(const FILETIME& time, bool local, char* out) {
    const LONG bias = local ? standardBias() : 0;
    SYSTEMTIME clock{};
    QX_TRY(clockReading(time, bias, clock));
    // East of Greenwich, a certificate that never expires does so in a year too long for the text.
    if (clock.wYear > kLastYear) return local ? qxxCAPI_FileTimeToText(time, false, out) : kCallFailed;

    const int offset = std::abs(bias);
    const std::string text =
        formatText("%04d%02d%02d%02d%02d%02d%c%02d%02d", clock.wYear, clock.wMonth, clock.wDay, clock.wHour,
                   clock.wMinute, clock.wSecond, bias > 0 ? '-' : '+', offset / kMinutesPerHour,
                   offset % kMinutesPerHour);
    std::strcpy(out, text.c_str());
    return kOk;
}

}  // namespace

int QXXCAPI_CertGetIssuer(const QXXCAPIHandle* hCert, int /*reserved*/, wchar_t** out) {
    return readField(hCert, out, [&](CERT_INFO& info) { return GetCertSubjectW(info.Issuer, out); });
}

int QXXCAPI_CertGetSubject(const QXXCAPIHandle* hCert, int /*reserved*/, wchar_t** out) {
    return readField(hCert, out, [&](CERT_INFO& info) { return GetCertSubjectW(info.Subject, out); });
}

int QXXCAPI_CertGetSubjectCNU(const QXXCAPIHandle* hCert, unsigned flags, wchar_t** out) {
    return readField(hCert, out, [&](const CERT_INFO& info) {
        const auto* wanted = std::ranges::find_if(
            kSubjectAttributes, [&](const SubjectAttribute& entry) { return (flags & entry.flag) != 0; });
        if (wanted == std::end(kSubjectAttributes)) return kBadArgument;

        const auto name =
            decodeStructure<CERT_NAME_INFO>(X509_NAME, viewOf(info.Subject), CRYPT_DECODE_NOCOPY_FLAG);
        if (!name) return kCallFailed;
        const CERT_RDN_ATTR* attribute = CertFindRDNAttr(wanted->oid, name.get());
        return attribute ? attributeText(*attribute, out) : callFailed(kLogSource, "CertFindRDNAttr");
    });
}

int QXXCAPI_CertGetNotBefore(const QXXCAPIHandle* hCert, int local, char* out) {
    return readField(hCert, out, [&](const CERT_INFO& info) {
        return qxxCAPI_FileTimeToText(info.NotBefore, local, out);
    });
}

int QXXCAPI_CertGetNotAfter(const QXXCAPIHandle* hCert, int local, char* out) {
    return readField(
        hCert, out, [&](const CERT_INFO& info) { return qxxCAPI_FileTimeToText(info.NotAfter, local, out); });
}

int QXXCAPI_CertGetSerialNumber(const QXXCAPIHandle* hCert, int /*reserved*/, QXXCryptBlob* out) {
    return readField(hCert, out, [&](const CERT_INFO& info) {
        QX_TRY(writeBlob(*out, viewOf(info.SerialNumber), Shortfall::kKeepLength));
        qxxCAPIReverseBytes(out);
        return kOk;
    });
}

int QXXCAPI_CertGetVersion(const QXXCAPIHandle* hCert, int /*reserved*/, char* out) {
    return readField(hCert, out, [&](const CERT_INFO& info) {
        std::strcpy(out, info.dwVersion < kVersionNames.size() ? kVersionNames[info.dwVersion] : "");
        return kOk;
    });
}

int QXXCAPI_CertTextGetIssuer(const char* text, int flags, wchar_t** out) {
    return readFromText(text, QXXCAPI_CertGetIssuer, flags, out);
}

int QXXCAPI_CertTextGetSubject(const char* text, int flags, wchar_t** out) {
    return readFromText(text, QXXCAPI_CertGetSubject, flags, out);
}

int QXXCAPI_CertTextGetSubjectCNU(const char* text, unsigned flags, wchar_t** out) {
    return readFromText(text, QXXCAPI_CertGetSubjectCNU, flags, out);
}

int QXXCAPI_CertTextGetNotBefore(const char* text, int local, char* out) {
    return readFromText(text, QXXCAPI_CertGetNotBefore, local, out);
}

int QXXCAPI_CertTextGetNotAfter(const char* text, int local, char* out) {
    return readFromText(text, QXXCAPI_CertGetNotAfter, local, out);
}

}  // namespace vela
