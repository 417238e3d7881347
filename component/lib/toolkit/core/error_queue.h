// The most recent entry of the calling thread's OpenSSL error queue.
#pragma once

#include <string>

namespace vela {

struct ErrorDetails {
    std::string file = "NA";
    int line = 0;
    std::string data;
    int dataFlags = 0;
};

/// The entry's packed code, whose reason ERR_GET_REASON gives; 0 when the queue is empty. With `remove` that
/// entry leaves the queue and the older ones stay. `details` may be NULL.
unsigned long qxxCrypt_PopLastError(bool remove, ErrorDetails* details);

/// Removes the entry and returns its packed code; 0 when the queue is empty.
unsigned long qxxCrypt_GetLastError();

/// The entry's reason and text, for the log. Both leave it in the queue.
int lastErrorReason();
std::string lastErrorText();

}  // namespace vela
