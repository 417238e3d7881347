/*
 * Turns ASN.1 times into text and into seconds since 1970. The text path checks and copies the
 * characters itself, field by field, and keeps a numeric zone as written; momentOf leaves the
 * parsing to OpenSSL, which converts to UTC.
 */
#include "toolkit/x509/cert_time.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "support/guard.h"
#include "toolkit/core/asn1_values.h"

namespace vela {
namespace {

/// A UTCTime's years from this one on are those of the twentieth century.
constexpr std::string_view kFirstOldYear = "50";
// Ten digits from year to minute and at least one character more, so that spellTime can look at
// the character after the minute.
constexpr std::size_t kShortestUtcTime = 11;
constexpr int kFirstTmYear = 1900;

/// The range of a field of two digits.
struct Field {
    std::string_view least;
    std::string_view most;
};

constexpr Field kAnyNumber{"00", "99"};
constexpr Field kSixtieths{"00", "59"};
constexpr Field kZoneHours{"00", "12"};
constexpr Field kYearToMinute[] = {kAnyNumber, {"01", "12"}, {"01", "31"}, {"00", "23"}, kSixtieths};

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

/// Moves one field from the front of `rest` to the end of `text`.
bool takeField(std::string_view& rest, const Field& field, std::string& text) {
    const std::string_view digits = rest.substr(0, 2);
    if (digits.size() < 2 || !std::ranges::all_of(digits, isDigit)) return false;
    // Texts of two digits compare as their numbers do, which is why the digits are checked first:
    // "1:" would pass as lying between "00" and "99".
    if (digits < field.least || digits > field.most) return false;
    text += digits;
    rest.remove_prefix(digits.size());
    return true;
}

// A missing zone counts as UTC. An offset such as "-0330" is copied as it is; a fraction fails for
// want of a sign, and anything after the offset's minutes is refused.
bool takeZone(std::string_view rest, std::string& text) {
    if (rest.empty() || rest == "Z") {
        text += "+0000";
        return true;
    }
    if (rest.front() != '+' && rest.front() != '-') return false;
    text += rest.front();
    rest.remove_prefix(1);
    return takeField(rest, kZoneHours, text) && takeField(rest, kSixtieths, text) && rest.empty();
}

bool spellTime(const ASN1_TIME* time, std::string& text) {
    std::string_view rest = textOf(stringBytes(time));
    const int type = ASN1_STRING_type(time);
    if (type == V_ASN1_UTCTIME) {
        // Adds only the century and leaves the year in `rest`, as takeField does for a
        // GeneralizedTime. So "491231235959Z" becomes "20491231235959+0000", while a year of 50
        // gives 1950.
        text = rest.substr(0, 2) < kFirstOldYear ? "20" : "19";
    } else if (type != V_ASN1_GENERALIZEDTIME || !takeField(rest, kAnyNumber, text)) {
        return false;
    }
    if (rest.size() < kShortestUtcTime) return false;
    for (const Field& field : kYearToMinute) {
        if (!takeField(rest, field, text)) return false;
    }
    if (!isDigit(rest.front())) {
        text += "00";
    } else if (!takeField(rest, kSixtieths, text)) {
        return false;
    }
    return takeZone(rest, text);
}

}  // namespace

int qxxCrypt_ASN1TimeToText(const ASN1_TIME* time, int /*reserved*/, char* out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        std::string text;
        if (!time || !spellTime(time, text)) return kMalformedData;
        // 14 digits, a sign, 4 digits and the terminating zero make exactly kTimeTextSize.
        std::copy_n(text.c_str(), kTimeTextSize, out);
        return kOk;
    });
}

std::optional<std::int64_t> momentOf(const ASN1_TIME* time) {
    using namespace std::chrono;
    std::tm utc{};
    // The test for NULL matters, as ASN1_TIME_to_tm takes NULL for the current time.
    if (!time || !ASN1_TIME_to_tm(time, &utc)) return std::nullopt;
    const sys_days date = year{utc.tm_year + kFirstTmYear} / (utc.tm_mon + 1) / utc.tm_mday;
    const sys_seconds moment = date + hours{utc.tm_hour} + minutes{utc.tm_min} + seconds{utc.tm_sec};
    return moment.time_since_epoch().count();
}

std::int64_t currentMoment() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

}  // namespace vela
