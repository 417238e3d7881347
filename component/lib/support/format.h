#pragma once

#include <cstdarg>
#include <string>

/// Has the compiler check a printf-style function's calls. To MinGW's GCC, plain "printf" would mean the
/// system runtime's dialect, but we link its own.
#ifdef __clang__
#define QX_PRINTF(formatAt, argumentsAt) [[gnu::format(printf, formatAt, argumentsAt)]]
#else
#define QX_PRINTF(formatAt, argumentsAt) [[gnu::format(gnu_printf, formatAt, argumentsAt)]]
#endif

namespace vela {

/// sprintf into a string of the right size.
QX_PRINTF(1, 2) std::string formatText(const char* format, ...);
QX_PRINTF(1, 0) std::string formatTextV(const char* format, std::va_list arguments);

}  // namespace vela
