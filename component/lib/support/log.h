// The diagnostic log: one file a day, shared by every process, and off unless an INI file turns it on.
// Nothing secret goes into it: no PIN, key or decrypted text.
#pragma once

#include "support/call_site.h"
#include "support/format.h"

/// Log a line that begins with the source name, the line and the function. The source name is the
/// `kLogSource` that the calling file defines. The arguments are not evaluated when the level is off.
#define QX_ERROR(...) QX_LOG_HERE(::vela::kLogError, ::vela::LogTiming::kPlain, __VA_ARGS__)
#define QX_DEBUG(...) QX_LOG_HERE(::vela::kLogDebug, ::vela::LogTiming::kPlain, __VA_ARGS__)
/// The place alone.
#define QX_TRACE() QX_DEBUG("%s", "")

#define QX_LOG_HERE(level, timing, ...) \
    (::vela::logs(level) ? ::vela::logAt(level, timing, kLogSource, ::vela::CallSite{}, __VA_ARGS__) : void())

namespace vela {

enum QXLogLevel : int { kLogFatal = 1, kLogError, kLogWarn, kLogInfo, kLogDebug };

enum class LogTiming { kPlain, kTimed };

inline constexpr int kLogAlreadyOn = -1;
inline constexpr int kLogFiltered = -2;
inline constexpr int kLogNotWritten = -3;

/// Turns logging on for the life of the process when the section has a "Log Level"; "Log File" names the
/// file. A bare `iniFile` is looked for in the Windows directory, then in the user's home directory.
/// kOk, kLogAlreadyOn, or the INI reader's code, after which a later call tries again.
int qxlog_init(const char* section, const char* iniFile);

/// Whether lines of this level are written.
bool logs(int level);

/// Appends one line: kOk, kLogFiltered or kLogNotWritten.
QX_PRINTF(2, 3) int qxlog_print(int level, const char* format, ...);

/// The same, ending in the milliseconds since qxlog_mark_time.
QX_PRINTF(2, 3) int qxlog_print_timecost(int level, const char* format, ...);

/// Starts a timed step. There is one mark for the whole process. Always kOk.
int qxlog_mark_time();

/// Logs the name, the length and the bytes in hex. Always kOk.
int qxlog_hexdump(int level, const char* name, const void* data, int length);

/// What the macros call; also for a function that logs on behalf of its caller.
QX_PRINTF(5, 6)
void logAt(int level, LogTiming timing, const char* source, CallSite site, const char* format, ...);

}  // namespace vela
