# shellcheck shell=bash
# What every script needs: the checkout's root, and a way to stop with a message.

# shellcheck disable=SC2034
root=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../..")

die() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# wait_for PID...: waits for all the jobs, and fails if one of them did.
wait_for() {
    local pid status=0
    for pid; do wait "$pid" || status=1; done
    return $status
}

kernel_runs_i386() {
    /usr/lib/wine/wine --version &>/dev/null
}
