/*
 * Reads the newest entry of OpenSSL's error queue and can take out that one alone. readEntry
 * serves both peeking and removing, and copies the strings into an Entry, since OpenSSL's own
 * pointers need not outlive the queue's entry. The log helpers just peek.
 */
#include "toolkit/core/error_queue.h"

#include <openssl/err.h>

#include <vector>

#include "support/guard.h"

namespace vela {
namespace {

struct Entry {
    unsigned long code = 0;
    std::string function;
    ErrorDetails details;
};

Entry readEntry(decltype(ERR_get_error_all) reader) {
    const char* file = nullptr;
    const char* function = nullptr;
    const char* data = nullptr;
    int line = 0;
    int flags = 0;
    Entry entry;
    entry.code = reader(&file, &line, &function, &data, &flags);
    // On an empty queue OpenSSL leaves the string pointers null, and a std::string must not be
    // assigned from null.
    if (entry.code == 0) return entry;
    entry.function = function;
    if (*file) {
        entry.details.file = file;
        entry.details.line = line;
    }
    if (*data) {
        entry.details.data = data;
        entry.details.dataFlags = flags;
    }
    return entry;
}

// OpenSSL 3.0 can only remove the oldest entry, so all are taken out and all but the newest put back.
void removeNewest() {
    std::vector<Entry> entries;
    while (ERR_peek_error() != 0) entries.push_back(readEntry(ERR_get_error_all));
    // Needs a queue that is not empty; qxxCrypt_PopLastError checks the code first.
    entries.pop_back();
    // Putting the oldest back first keeps the order: A, B, C becomes A, B.
    for (const auto& [code, function, details] : entries) {
        ERR_new();
        ERR_set_debug(details.file.c_str(), details.line, function.c_str());
        // The "%s" keeps percent signs in the data from being read as a format.
        ERR_set_error(ERR_GET_LIB(code), ERR_GET_REASON(code), "%s", details.data.c_str());
    }
}

}  // namespace

unsigned long qxxCrypt_PopLastError(bool remove, ErrorDetails* details) {
    return guardedOr(0UL, [&] {
        const Entry newest = readEntry(ERR_peek_last_error_all);
        if (details) *details = newest.details;
        if (remove && newest.code != 0) removeNewest();
        return newest.code;
    });
}

unsigned long qxxCrypt_GetLastError() {
    return qxxCrypt_PopLastError(true, nullptr);
}

int lastErrorReason() {
    return ERR_GET_REASON(ERR_peek_last_error());
}

std::string lastErrorText() {
    char text[256];
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
    return text;
}

}  // namespace vela
