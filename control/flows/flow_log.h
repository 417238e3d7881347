// How the flows log. Internal to the folder.
#pragma once

#include <type_traits>

#include "support/log.h"

namespace vela {

inline constexpr char kFlowLogSource[] = "QXXVELACrypt";

/// Marks the clock, runs the step, and logs at DEBUG with the time that it took: the name, then the step's
/// code when it returns one, which it passes on.
template <class Step>
decltype(auto) timed(const char* name, Step&& step, CallSite site = {}) {
    qxlog_mark_time();
    if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
        step();
        logAt(kLogDebug, LogTiming::kTimed, kFlowLogSource, site, "%s", name);
    } else {
        const int result = step();
        logAt(kLogDebug, LogTiming::kTimed, kFlowLogSource, site, "%s %d", name, result);
        return result;
    }
}

/// The same, with what `detail` gives once the step has run after the code.
template <class Step, class Detail>
int timed(const char* name, Step&& step, Detail&& detail, CallSite site = {}) {
    qxlog_mark_time();
    const int result = step();
    // The detail is made only for a log that will print it.
    if (logs(kLogDebug))
        logAt(kLogDebug, LogTiming::kTimed, kFlowLogSource, site, "%s %d %s", name, result, detail().c_str());
    return result;
}

/// Logs the code of a step that has run, and passes it on.
inline int traced(const char* name, int result, CallSite site = {}) {
    logAt(kLogDebug, LogTiming::kPlain, kFlowLogSource, site, "%s rtn = %d", name, result);
    return result;
}

}  // namespace vela
