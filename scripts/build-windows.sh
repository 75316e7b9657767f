#!/usr/bin/env bash
# Builds the Windows version with Debian's MinGW-w64 cross compiler and
# leaves in build/windows/packages/:
#   michelson.exe                              the program, one file
#   michelson-<version>-windows-x64.msi        the installer
#   michelson-<version>-windows-x64.zip        the portable zip
# The FLTK of third_party/ is built from its archive, once: later runs
# reuse that build (MICHELSON_FLTK_CACHE names another place for it).
# MINGW_TRIPLET and MINGW_COMPILER_SUFFIX name the cross compiler where a
# distribution names it otherwise than Debian's x86_64-w64-mingw32-g++-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${WINDOWS_PACKAGES[@]}"

build=$PWD/build/windows
jobs=$(nproc)
# Every time in the packages is the last commit's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# The cross compiler, by the names that toolkit-build.sh gives it.
compiler=(-DMINGW_TRIPLET="$mingw_triplet" -DMINGW_COMPILER_SUFFIX="$mingw_suffix")
if ! command -v "$mingw_triplet-g++$mingw_suffix" >/dev/null 2>&1; then
    echo "error: the cross compiler $mingw_triplet-g++$mingw_suffix is not there: install the Debian" \
        "package g++-mingw-w64-x86-64-posix, or set MINGW_TRIPLET and MINGW_COMPILER_SUFFIX" >&2
    exit 1
fi

# The toolkit, once, and the preset's configuration on it, where this run
# keeps it.
configure_on build_windows_fltk --preset windows "${compiler[@]}" \
    -DMICHELSON_WERROR="${MICHELSON_WERROR:-OFF}"
echo "== Building the Windows program and its packages"
cmake --build --preset windows -j "$jobs"
ls -l "$build/packages"
