# Installs missing Debian packages by name; sourced by the other scripts.
# Uses apt-get directly as root and through sudo otherwise, and stops with a
# message naming the packages when they cannot be installed.

apt_updated=0

require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local run_as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "error: missing packages: ${missing[*]}" >&2
            echo "install them as root: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        run_as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    if [ "$apt_updated" -eq 0 ]; then
        "${run_as_root[@]}" apt-get update -q || true
        apt_updated=1
    fi
    if ! DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        echo "error: could not install the packages: ${missing[*]}" >&2
        exit 1
    fi
}

# What building the program needs.
BUILD_PACKAGES=(g++ make cmake libfltk1.3-dev)
# What the tests, the benchmarks and their window tools add to it.
DEV_PACKAGES=(libgtest-dev libbenchmark-dev xvfb libx11-dev libxtst-dev libpng-dev)
