# Installs missing Debian packages by name; sourced by the other scripts.
# Uses apt-get directly as root and through sudo otherwise, and stops with a
# message naming the packages when they cannot be installed. Where another
# program holds the package manager's lock (a fresh desktop's automatic
# updates, in its first minutes), it says once what it waits for and waits.
# Where apt-get or dpkg-query is missing (another distribution), or
# MICHELSON_NO_INSTALL=1 is set, it installs nothing: the build then uses
# what is there, and the configure step names whatever is missing.

apt_updated=0
lock_wait_said=0
# How long apt waits for another program's lock, in seconds.
APT_LOCK_TIMEOUT=${MICHELSON_APT_LOCK_TIMEOUT:-1800}
# The lock that apt and dpkg take while they change the system.
DPKG_LOCK=${MICHELSON_DPKG_LOCK:-/var/lib/dpkg/lock-frontend}

# Runs a command as root: directly as root, through sudo otherwise.
run_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# apt-get, which waits for another program's lock rather than failing at
# once; the first time that one is held, says which program holds it.
apt_get() {
    if [ "$lock_wait_said" -eq 0 ]; then
        local holder
        holder=$(lslocks --noheadings --raw --output COMMAND,PID,PATH 2>/dev/null |
            awk -v lock="$DPKG_LOCK" '$3 == lock { print $1 " (process " $2 ")"; exit }')
        if [ -n "$holder" ]; then
            echo "Waiting for $holder to finish: it holds the package manager's lock" \
                "($DPKG_LOCK); up to $((APT_LOCK_TIMEOUT / 60)) minutes"
            lock_wait_said=1
        fi
    fi
    DEBIAN_FRONTEND=noninteractive run_as_root apt-get -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" "$@"
}

# Reads the archive's package lists, once a run.
update_package_lists() {
    if [ "$apt_updated" -eq 0 ]; then
        apt_get update -q || true
        apt_updated=1
    fi
}

# The distribution's own FLTK development files: 1.4's where the archive has
# them (Debian 13 on), otherwise 1.3's (Debian 12).
system_fltk_package() {
    if [ "${MICHELSON_NO_INSTALL:-0}" != 1 ] && command -v apt-cache >/dev/null 2>&1; then
        if ! apt-cache show libfltk1.4-dev >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
            update_package_lists >/dev/null
        fi
        if apt-cache show libfltk1.4-dev >/dev/null 2>&1; then
            echo libfltk1.4-dev
            return
        fi
    fi
    echo libfltk1.3-dev
}

require_packages() {
    if [ "${MICHELSON_NO_INSTALL:-0}" = 1 ]; then
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
        if [ "${packages_note_shown:-0}" = 0 ]; then
            echo "note: no apt-get/dpkg-query here; installing nothing. On Debian these packages" \
                "would be installed: $*" >&2
            packages_note_shown=1
        fi
        return 0
    fi
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "error: missing packages: ${missing[*]}" >&2
        echo "install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    update_package_lists
    if ! apt_get install -y -q --no-install-recommends "${missing[@]}"; then
        echo "error: could not install the packages: ${missing[*]}" >&2
        exit 1
    fi
}

# Installs packages as require_packages does, holding off the system
# services that they would start (nginx's): the tests run servers of their
# own. Debian's policy-rc.d, for the time of the installation, where none
# is there already.
require_packages_without_starting() {
    local policy=/usr/sbin/policy-rc.d
    if [ "${MICHELSON_NO_INSTALL:-0}" = 1 ] || [ -e "$policy" ] ||
        ! command -v apt-get >/dev/null 2>&1; then
        require_packages "$@"
        return
    fi
    printf '#!/bin/sh\n# Held off while michelson installs its test packages.\nexit 101\n' |
        run_as_root tee "$policy" >/dev/null
    run_as_root chmod 755 "$policy"
    local status=0
    (require_packages "$@") || status=$?
    run_as_root rm -f "$policy"
    [ "$status" -eq 0 ] || exit "$status"
}

# Installs what a Debian source package, unpacked in DIR, needs to build
# (its Build-Depends, with their alternatives: Debian 13's FLTK 1.4 or
# Debian 12's 1.3).
require_build_dependencies() {
    local dir=$1
    if [ "${MICHELSON_NO_INSTALL:-0}" = 1 ] || (cd "$dir" && dpkg-checkbuilddeps 2>/dev/null); then
        return 0
    fi
    update_package_lists
    if ! apt_get build-dep -y -q --no-install-recommends "$(cd "$dir" && pwd)"; then
        echo "error: could not install the build dependencies of $dir" >&2
        exit 1
    fi
}

# What building the program needs: the compiler and CMake, and the
# development files of what FLTK 1.4 draws with, which scripts/lib/toolkit-build.sh
# builds from third_party/: X11 and Wayland, Cairo and Pango, and D-Bus for
# the cursor theme. The system's FLTK is for the plain build and the
# sanitized tests.
BUILD_PACKAGES=(g++ make cmake pkg-config)
LINUX_FLTK_PACKAGES=(g++ make cmake pkg-config patch libx11-dev libxext-dev libxft-dev libxfixes-dev
    libxrender-dev libxinerama-dev libxcursor-dev libwayland-dev wayland-protocols libxkbcommon-dev
    libpango1.0-dev libcairo2-dev libdbus-1-dev libpng-dev libjpeg-dev zlib1g-dev)
# The toolkit as a user builds it, whose Wayland decorations are GTK's.
GTK_FLTK_PACKAGES=(libgtk-3-dev)
# What offers the window to screen readers on Linux: ATK and its bridge to
# the accessibility bus (AT-SPI); and the headers of PulseAudio's client
# library, through which the image's sound plays (the program loads the
# library itself, when sound is switched on).
A11Y_PACKAGES=(pkg-config libatk1.0-dev libatk-bridge2.0-dev libpulse-dev)
# What the X helpers of the tests, benchmarks and tools need.
X_PACKAGES=(xvfb libx11-dev libxtst-dev libpng-dev)
# What the tests add: GoogleTest, the lint and analysis tools, the desktop
# and package checkers, the icon renderer, diffoscope to show how two builds
# differ, Clang, which the toolkit's build must take as well as GCC, and a
# private accessibility bus with its readers (D-Bus, AT-SPI, libatspi, and
# Debian's screen reader, Orca), and a private sound server to record what
# the program plays (PulseAudio, parec); and a spreadsheet without a
# display, to read the detector's data as a student's spreadsheet does.
TEST_PACKAGES=(libgtest-dev python3 git clang-format clang-tidy cppcheck devscripts valgrind
    desktop-file-utils appstream lintian dpkg-dev librsvg2-bin diffoscope-minimal unzip clang
    dbus-daemon dbus-bin at-spi2-core libatspi2.0-dev orca pulseaudio pulseaudio-utils
    libreoffice-calc-nogui)
BENCH_PACKAGES=(libbenchmark-dev jq)
# The program as a native Wayland client: a headless compositor, screenshots,
# keys, and jq to read the compositor's window tree.
WAYLAND_TEST_PACKAGES=(sway grim wtype jq)
# The Windows program: the cross compiler, the icon and installer tools.
WINDOWS_PACKAGES=(cmake make patch g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 icoutils wixl
    msitools faketime zip)
# Running the Windows program and its installer in the tests.
WINE_PACKAGES=(wine64)
# The web page: Emscripten (with the acorn module its optimiser needs) and
# Node, which also brings npm.
WEB_PACKAGES=(cmake make emscripten node-acorn nodejs)
# Building and checking the Debian source package.
DEBIAN_PACKAGES=(git dpkg-dev debhelper devscripts fakeroot lintian autopkgtest reprotest faketime
    util-linux)
# The web servers that the web app's documented settings are tested on,
# each run by the tests from a folder of their own: nginx, and Apache's
# program without its service.
WEB_SERVER_PACKAGES=(nginx apache2-bin)
# The three browser engines that test the page: Chromium, Firefox ESR, and
# WebKitGTK through its WebDriver, on Xvfb.
BROWSER_PACKAGES=(chromium firefox-esr webkit2gtk-driver xvfb)
