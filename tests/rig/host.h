#pragma once

#include <string>

namespace vela::rig {

struct CommandResult {
    int status;          ///< The exit status; never 0 for a command that was killed or not found.
    std::string output;  ///< The standard output and the standard error, as they came.
};

/// Runs a command line, such as one of `openssl` or `xmlsec1`, in the host's /bin/sh and waits for its end.
/// This works from inside Wine too, where the command does not see changes to the Windows environment.
CommandResult run(const std::string& shellCommand);

}  // namespace vela::rig
