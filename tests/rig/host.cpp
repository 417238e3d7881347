#include "rig/host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <stdexcept>

#include "rig/files.h"

namespace vela::rig {
namespace {

#ifdef _WIN32
int runShell(const std::string& script) {
    // CreateProcess can start a host program too, but cannot wait for it.
    using Spawn = LONG(WINAPI*)(const char* const* argv, int wait);
    const FARPROC spawn = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp");
    if (!spawn) throw std::runtime_error("host commands need Wine");
    const char* const argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    return reinterpret_cast<Spawn>(reinterpret_cast<void*>(spawn))(argv, TRUE);
}
#else
int runShell(const std::string& script) {
    const int status = std::system(script.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

CommandResult run(const std::string& shellCommand) {
    const TempDir dir;
    const std::string output = dir / "output";
    const int status = runShell("exec </dev/null >'" + output + "' 2>&1\n" + shellCommand);
    return {status, readFile(output)};
}

}  // namespace vela::rig
