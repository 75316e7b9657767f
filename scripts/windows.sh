#!/usr/bin/env bash
# Builds the Windows version with Debian's MinGW-w64 cross compiler and
# leaves in build/windows/dist/:
#   michelson.exe                              the program, one file
#   michelson-<version>-windows-x64.msi        the installer
#   michelson-<version>-windows-x64.zip        the portable zip
# FLTK 1.4.5 is built from the archive in third_party/, once: later runs
# reuse that build (MICHELSON_FLTK_CACHE names another place for it).
# MINGW_TRIPLET and MINGW_COMPILER_SUFFIX name the cross compiler where a
# distribution names it otherwise than Debian's x86_64-w64-mingw32-g++-posix.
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

# The cross compiler, by its names.
triplet=${MINGW_TRIPLET:-x86_64-w64-mingw32}
suffix=${MINGW_COMPILER_SUFFIX--posix}
compiler=(-DMINGW_TRIPLET="$triplet" -DMINGW_COMPILER_SUFFIX="$suffix")
if ! command -v "$triplet-g++$suffix" >/dev/null 2>&1; then
    echo "error: the cross compiler $triplet-g++$suffix is not there: install the Debian" \
        "package g++-mingw-w64-x86-64-posix, or set MINGW_TRIPLET and MINGW_COMPILER_SUFFIX" >&2
    exit 1
fi

# The toolkit: built again only for another archive, compiler or set of
# options, and installed into the cache, whose CMake package the program's
# build then finds. Its paths are recorded as fltk-1.4.5/ so that where the
# cache lies leaves no trace in the program. Plain GDI draws it: GDI+
# would add a DLL and smooth the boxes' outlines at fractional scales.
version=1.4.5
archive=third_party/fltk-$version-source.tar.gz
map="-ffile-prefix-map=$fltk/source=fltk-$version -ffile-prefix-map=$fltk/build=fltk-$version"
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$fltk/install"
    -DFLTK_BUILD_GL=OFF -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF -DFLTK_BUILD_FLUID=OFF
    -DFLTK_BUILD_FLTK_OPTIONS=OFF -DFLTK_BUILD_FORMS=OFF -DFLTK_OPTION_SVG=OFF
    -DFLTK_GRAPHICS_GDIPLUS=OFF -DFLTK_USE_SYSTEM_ZLIB=OFF -DFLTK_USE_SYSTEM_LIBPNG=OFF
    -DFLTK_USE_SYSTEM_LIBJPEG=OFF -DFLTK_BUILD_HTML_DOCS=OFF -DFLTK_BUILD_PDF_DOCS=OFF
    "-DCMAKE_C_FLAGS=$map" "-DCMAKE_CXX_FLAGS=$map")
key="$(cut -d ' ' -f 1 "$archive.sha256") $("$triplet-g++$suffix" -dumpfullversion) ${options[*]}"
package=$fltk/install/CMake
if [ ! -f "$package/FLTKConfig.cmake" ] || [ "$(cat "$fltk/key" 2>/dev/null)" != "$key" ]; then
    if ! (cd third_party && sha256sum --check --quiet "fltk-$version-source.tar.gz.sha256"); then
        echo "error: $archive does not match its SHA-256" >&2
        exit 1
    fi
    echo "== Building FLTK $version for Windows (once)"
    # Only the cache's own folders: MICHELSON_FLTK_CACHE may name a folder
    # that holds more.
    rm -rf "$fltk/source" "$fltk/build" "$fltk/install" "$fltk/include" "$fltk/lib" "$fltk/key"
    mkdir -p "$fltk/source"
    tar -xzf "$archive" -C "$fltk/source" --strip-components=1
    cmake -S "$fltk/source" -B "$fltk/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${compiler[@]}" \
        "${options[@]}" >/dev/null
    cmake --build "$fltk/build" -j "$jobs"
    cmake --install "$fltk/build" >/dev/null
    echo "$key" >"$fltk/key"
fi

echo "== Building the Windows program and its packages"
# The preset's configuration, with the toolkit where this run keeps it.
cmake --preset windows "${compiler[@]}" -DFLTK_DIR="$package" \
    -DMICHELSON_WERROR="${MICHELSON_WERROR:-OFF}" >/dev/null
cmake --build --preset windows -j "$jobs"
ls -l "$build/dist"
