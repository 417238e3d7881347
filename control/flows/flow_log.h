// How the flows log. Internal to the folder.
#pragma once

#include "support/log.h"

namespace vela {

inline constexpr char kFlowLogSource[] = "QXXVELACrypt";

/// Logs the step's code after its name and with the time that it took, and passes the code on.
template <class Step>
int timed(const char* name, Step&& step, CallSite site = {}) {
    qxlog_mark_time();
    const int result = step();
    logAt(kLogDebug, LogTiming::kTimed, kFlowLogSource, site, "%s %d", name, result);
    return result;
}

/// Logs the code of a step that has run, and passes it on.
inline int traced(const char* name, int result, CallSite site = {}) {
    logAt(kLogDebug, LogTiming::kPlain, kFlowLogSource, site, "%s rtn = %d", name, result);
    return result;
}

}  // namespace vela
