# shellcheck shell=bash
# shellcheck disable=SC2034
# What the scripts share.

root=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../..")
jobs=${JOBS:-$(nproc)}

die() {
    echo "${0##*/}: $*" >&2
    exit 1
}

kernel_runs_i386() {
    /usr/lib/wine/wine --version &>/dev/null
}

# Lists the C and C++ files of the project, relative to its root.
source_files() {
    (cd "$root" && find -- * -path build -prune -o -type f -regex '.*\.\(c\|cpp\|h\)' -print)
}
