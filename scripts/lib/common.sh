# shellcheck shell=bash
# shellcheck disable=SC2034
# What the scripts share.

root=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../..")
jobs=${JOBS:-$(nproc)}

die() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# VELA_EMULATE_I386=1 has 32-bit Wine run under qemu-i386 all the same, as where the kernel cannot run it.
kernel_runs_i386() {
    [[ -z ${VELA_EMULATE_I386:-} ]] && /usr/lib/wine/wine --version &>/dev/null
}

# build_target TARGET PRESET...
build_target() {
    local preset
    for preset in "${@:2}"; do
        (cd "$root" && cmake --preset "$preset" >/dev/null &&
            cmake --build --preset "$preset" --parallel "$jobs" --target "$1") || return
    done
}

stop_wine() {
    "$root/scripts/wine" win32 --stop
    "$root/scripts/wine" win64 --stop
}

# Lists the C and C++ files of the project, relative to its root.
source_files() {
    (cd "$root" && find -- * -path build -prune -o -type f -regex '.*\.\(c\|cpp\|h\)' -print)
}
