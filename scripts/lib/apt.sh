# shellcheck shell=bash
# Downloads from the machine's own Debian mirrors, verified by apt, without touching the system's apt state.
# The functions work in the current folder.

private_apt() {
    "$1" -o Dir::Etc::SourceList="$PWD/apt/sources.list" -o Dir::Etc::SourceParts=- \
        -o Dir::State::Lists="$PWD/apt/lists" -o Dir::Cache="$PWD/apt" -o Acquire::Retries=3 \
        -o Acquire::Languages=none -o APT::Sandbox::User="$(id -un)" "${@:2}"
}

# Prints "URI SUITE" for each configured source of Debian 12.
debian_mirrors() {
    # shellcheck disable=SC2016
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' \
        'Identifier: Packages' 'Component: main' | grep -E ' bookworm(-updates|-security)?$' | sort -u
}

# read_indexes deb|deb-src: reads the index of each "URI SUITE" line of the standard input.
read_indexes() {
    mkdir -p apt/lists/partial
    sed "s|.*|$1 [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] & main|" >apt/sources.list
    private_apt apt-get update || echo "Some indexes could not be read; trying with the others."
}

# download PACKAGE PREFERRED_VERSION APT_GET_ARG...: falls back on the other versions that apt lists.
download() {
    local listed version
    listed=$(private_apt apt-cache madison "$1" | awk '{ print $3 }' | uniq)
    for version in $(grep -Fx "$2" <<<"$listed") $(grep -Fxv "$2" <<<"$listed"); do
        private_apt apt-get "${@:3}" "$1=$version" && return
    done
    die "cannot download the Debian package $1"
}

# download_source PACKAGE PREFERRED_VERSION [APT_GET_OPTION...]
download_source() {
    debian_mirrors | read_indexes deb-src
    download "$1" "$2" source --only-source --download-only "${@:3}"
}

# download_backport PACKAGE
download_backport() {
    debian_mirrors | sed -n 's/ bookworm$/&-backports/p' | read_indexes deb
    download "$1" "" download
}
