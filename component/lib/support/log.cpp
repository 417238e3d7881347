#include "support/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "support/guard.h"
#include "support/hex.h"
#include "support/ini.h"
#include "support/owned.h"
#include "support/platform.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXLog";
constexpr char kDefaultFile[] = "C:\\QXLog.log";
constexpr int kFileNameCapacity = 256;
constexpr int kLevelCapacity = 16;
constexpr std::array kLevelTags{"[NONE ] ", "[FATAL] ", "[ERROR] ", "[WARN ] ", "[INFO ] ", "[DEBUG] "};

// Guards the settings, and keeps two threads' lines apart.
std::mutex logMutex;
bool enabled = false;
char configuredFile[kFileNameCapacity];
std::uint32_t startTick = 0;

// Read without the lock, so that a filtered line costs one comparison.
std::atomic<int> configuredLevel{0};
std::atomic<std::uint32_t> timeMark{0};

unsigned long millisecondsSince(std::uint32_t tick) {
    return platform::tickCount() - tick;
}

std::string qxlog_date_stamp(const std::tm& now) {
    return formatText("%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}

std::string qxlog_file_name(const std::tm& now) {
    std::string name = configuredFile;
    return name.insert(std::min(name.rfind('.'), name.size()), "_" + qxlog_date_stamp(now));
}

std::string qxlog_time_stamp(const std::tm& now) {
    return formatText("%d-%02d-%02d %02d:%02d:%02d (%06lu)", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                      now.tm_hour, now.tm_min, now.tm_sec, millisecondsSince(startTick));
}

int appendLine(int level, LogTiming timing, std::string message) {
    if (timing == LogTiming::kTimed) message += formatText(" TimeCost:%lu", millisecondsSince(timeMark));

    const std::lock_guard lock{logMutex};
    if (!enabled) return kLogFiltered;
    const std::tm now = platform::localTime();
    const char* tag = kLevelTags[level >= kLogFatal && level <= kLogDebug ? level : 0];
    const std::string line = formatText("%s %s[%05d-%05d] %s\n", qxlog_time_stamp(now).c_str(), tag,
                                        static_cast<int>(platform::processId()),
                                        static_cast<int>(platform::threadId()), message.c_str());
    const Owned<std::FILE, std::fclose> file{std::fopen(qxlog_file_name(now).c_str(), "a")};
    return file && std::fputs(line.c_str(), file.get()) >= 0 ? kOk : kLogNotWritten;
}

QX_PRINTF(3, 0) int print(int level, LogTiming timing, const char* format, std::va_list arguments) {
    if (!logs(level)) return kLogFiltered;
    return guardedOr(kLogNotWritten,
                     [&] { return appendLine(level, timing, formatTextV(format, arguments)); });
}

std::string findIniFile(const char* section, const char* name) {
    if (std::strpbrk(name, "/\\")) return name;
    std::string path = platform::windowsDirectory() + "\\" + name;
    char unused[kFileNameCapacity];
    if (profileGetString(section, "Log File", unused, kFileNameCapacity, path.c_str()) == kOk) return path;
    return platform::expandEnvironment("%HOMEDRIVE%%HOMEPATH%\\") + name;
}

int enable(const char* section, const char* iniFile) {
    const std::lock_guard lock{logMutex};
    if (enabled) return kLogAlreadyOn;

    const std::string path = findIniFile(section, iniFile);
    if (profileGetString(section, "Log File", configuredFile, kFileNameCapacity, path.c_str()) != kOk) {
        std::ranges::copy(kDefaultFile, configuredFile);
    }
    char level[kLevelCapacity];
    QX_TRY(profileGetString(section, "Log Level", level, kLevelCapacity, path.c_str()));

    enabled = true;
    startTick = platform::tickCount();
    configuredLevel = static_cast<int>(std::strtol(level, nullptr, 10));
    return kOk;
}

}  // namespace

int qxlog_init(const char* section, const char* iniFile) {
    if (!section || !iniFile) return kBadArgument;
    QX_TRY(guarded([&] { return enable(section, iniFile); }));
    QX_DEBUG("Log Enable");
    return kOk;
}

bool logs(int level) {
    return level <= configuredLevel.load(std::memory_order_relaxed);
}

int qxlog_print(int level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int result = print(level, LogTiming::kPlain, format, arguments);
    va_end(arguments);
    return result;
}

int qxlog_print_timecost(int level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int result = print(level, LogTiming::kTimed, format, arguments);
    va_end(arguments);
    return result;
}

int qxlog_mark_time() {
    timeMark = platform::tickCount();
    return kOk;
}

int qxlog_hexdump(int level, const char* name, const void* data, int length) {
    if (!logs(level)) return kOk;
    guarded([&] {
        const ByteView bytes = bytesOf(data, length);
        return qxlog_print(level, "%s %d %s", name, length,
                           bytes.empty() ? "(null)" : hexEncode(bytes).c_str());
    });
    return kOk;
}

void logAt(int level, LogTiming timing, const char* source, CallSite site, const char* format, ...) {
    if (!logs(level)) return;
    std::va_list arguments;
    va_start(arguments, format);
    guarded([&] {
        std::string message = formatText("%s %d ", source, site.line()).append(site.function());
        if (const std::string detail = formatTextV(format, arguments); !detail.empty())
            message += " " + detail;
        return appendLine(level, timing, std::move(message));
    });
    va_end(arguments);
}

}  // namespace vela
