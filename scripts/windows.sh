#!/usr/bin/env bash
# Builds the Windows version with Debian's MinGW-w64 cross compiler and
# leaves in build/windows/dist/:
#   michelson.exe                              the program, one file
#   michelson-<version>-windows-x64.msi        the installer
#   michelson-<version>-windows-x64.zip        the portable zip
# FLTK 1.3.9 is built from the archive in third_party/, once: later runs
# reuse that build (MICHELSON_FLTK_CACHE names another place for it).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages "${WINDOWS_PACKAGES[@]}"

root=$PWD
build=$root/build/windows
fltk=${MICHELSON_FLTK_CACHE:-$build/fltk}
mkdir -p "$fltk"
fltk=$(cd "$fltk" && pwd)
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
# These paths go into the toolkit's compiler flags, which CMake splits at
# spaces.
for path in "$root" "$fltk"; do
    if [[ "$path" == *[[:space:]]* ]]; then
        echo "error: the Windows build cannot work in a path with spaces: $path" >&2
        exit 1
    fi
done
jobs=$(nproc)
# Every time in the packages is the last commit's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# The toolkit: built again only for another archive, compiler or set of
# options. Its paths are recorded as fltk-1.3.9/ so that where the cache
# lies leaves no trace in the program.
archive=third_party/fltk-1.3.9-source.tar.gz
options=(-DCMAKE_BUILD_TYPE=Release -DOPTION_USE_GL=OFF -DFLTK_BUILD_TEST=OFF
    -DFLTK_BUILD_EXAMPLES=OFF -DOPTION_USE_SYSTEM_ZLIB=OFF -DOPTION_USE_SYSTEM_LIBPNG=OFF
    -DOPTION_USE_SYSTEM_LIBJPEG=OFF -DOPTION_BUILD_HTML_DOCUMENTATION=OFF
    -DOPTION_BUILD_PDF_DOCUMENTATION=OFF
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$fltk/source=fltk-1.3.9 -ffile-prefix-map=$fltk/build=fltk-1.3.9"
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$fltk/source=fltk-1.3.9 -ffile-prefix-map=$fltk/build=fltk-1.3.9")
key="$(cut -d ' ' -f 1 "$archive.sha256") $(x86_64-w64-mingw32-g++-posix -dumpfullversion) ${options[*]}"
if [ ! -f "$fltk/lib/libfltk.a" ] || [ "$(cat "$fltk/key" 2>/dev/null)" != "$key" ]; then
    if ! (cd third_party && sha256sum --check --quiet fltk-1.3.9-source.tar.gz.sha256); then
        echo "error: $archive does not match its SHA-256" >&2
        exit 1
    fi
    echo "== Building FLTK 1.3.9 for Windows (once)"
    rm -rf "$fltk/source" "$fltk/build" "$fltk/include" "$fltk/lib" "$fltk/key"
    mkdir -p "$fltk/source" "$fltk/include" "$fltk/lib"
    tar -xzf "$archive" -C "$fltk/source" --strip-components=1
    cmake -S "$fltk/source" -B "$fltk/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${options[@]}" \
        >/dev/null
    cmake --build "$fltk/build" --target fltk -j "$jobs"
    # Only the library: its headers, with the one the build generates.
    cp -r "$fltk/source/FL" "$fltk/include/"
    cp "$fltk/build/FL/abi-version.h" "$fltk/include/FL/"
    cp "$fltk/build/lib/libfltk.a" "$fltk/lib/"
    echo "$key" >"$fltk/key"
fi

echo "== Building the Windows program and its packages"
cmake -S . -B "$build/app" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DFLTK_INCLUDE_DIR="$fltk/include" -DFLTK_LIBRARY="$fltk/lib/libfltk.a" \
    -DMICHELSON_DIST_DIR="$build/dist" -DMICHELSON_MAP_BUILD_PATHS=ON \
    -DMICHELSON_WERROR="${MICHELSON_WERROR:-OFF}" >/dev/null
cmake --build "$build/app" -j "$jobs"
ls -l "$build/dist"
