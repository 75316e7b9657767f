# Builds the FLTK of third_party/ as a static library and
# installs it into a cache folder, whose CMake package the program's build
# then finds. Sourced by the scripts that build the program on it, which
# call one of the builds below, or configure_on to configure the program
# on one:
#   build_fltk NAME CACHE CXX_COMPILER C_COMPILER FLAGS [CMAKE_OPTIONS...]
# NAME says which build this is ("Linux", "Windows"), CACHE is the folder,
# the compilers' versions key the cache, FLAGS are compiler flags for the
# toolkit's sources, and the options are added to the common ones. The
# patches beside the archive in third_party/ are applied to it, and listed
# in the installed package's michelson-patches.txt. The toolkit is built
# again only for another archive, patch, compiler or set of options. Its
# paths are recorded as fltk-VERSION/, so that where the cache lies leaves
# no trace in the program. Each build prints the folder of the installed
# CMake package, and nothing else, on standard output: what it says of its
# work goes to standard error.
if ! declare -F require_packages >/dev/null; then
    . "$(dirname "${BASH_SOURCE[0]}")/package-installer.sh"
fi

# The bundled toolkit's version is written once, in its archive's name.
FLTK_VERSION=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../third_party" &&
    ls fltk-*-source.tar.gz | sed -n 's/^fltk-\(.*\)-source\.tar\.gz$/\1/p')
if [ "$(wc -w <<<"$FLTK_VERSION")" != 1 ]; then
    echo "error: third_party/ must hold one FLTK source archive, fltk-VERSION-source.tar.gz" >&2
    exit 1
fi

# The installed CMake package in a cache, or "": on Windows the toolkit
# installs it into CMake/, elsewhere into share/fltk/.
installed_fltk_package() {
    local candidate
    for candidate in "$1/install/CMake" "$1/install/share/fltk"; do
        if [ -f "$candidate/FLTKConfig.cmake" ]; then
            echo "$candidate"
            return
        fi
    done
}

build_fltk() {
    local name=$1 cache=$2 cxx_compiler=$3 c_compiler=$4 toolkit_flags=$5
    shift 5
    local archive=third_party/fltk-$FLTK_VERSION-source.tar.gz
    mkdir -p "$cache"
    cache=$(cd "$cache" && pwd)
    # These paths go into the toolkit's compiler flags, which CMake splits at
    # spaces.
    if [[ "$cache" == *[[:space:]]* || "$PWD" == *[[:space:]]* ]]; then
        echo "error: FLTK cannot be built in a path with spaces: $cache" >&2
        exit 1
    fi
    local map="-ffile-prefix-map=$cache/source=fltk-$FLTK_VERSION"
    map+=" -ffile-prefix-map=$cache/build=fltk-$FLTK_VERSION"
    local flags="$toolkit_flags $map"
    local options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cache/install"
        -DBUILD_SHARED_LIBS=OFF -DFLTK_BUILD_GL=OFF -DFLTK_BUILD_TEST=OFF
        -DFLTK_BUILD_EXAMPLES=OFF -DFLTK_BUILD_FLUID=OFF -DFLTK_BUILD_FLTK_OPTIONS=OFF
        -DFLTK_BUILD_FORMS=OFF -DFLTK_OPTION_SVG=OFF -DFLTK_BUILD_HTML_DOCS=OFF
        -DFLTK_BUILD_PDF_DOCS=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "$@")
    # The first line of --version names the compiler and its version, for
    # GCC and Clang alike (Clang has no -dumpfullversion); the C compiler
    # builds part of the toolkit too.
    local key cxx_version cc_version patches
    cxx_version=$("$cxx_compiler" --version | head -n 1)
    cc_version=$("$c_compiler" --version | head -n 1)
    # The archive's fixes, kept as patches beside it, applied in order.
    patches=$(ls third_party/fltk-"$FLTK_VERSION"-*.patch 2>/dev/null || true)
    key="$(cut -d ' ' -f 1 "$archive.sha256") $cxx_version / $cc_version ${options[*]}"
    if [ -n "$patches" ]; then
        key+=" patches: $(sha256sum $patches | cut -d ' ' -f 1 | xargs)"
    fi
    # One build of a cache at a time: a run and a test command started
    # together would otherwise delete each other's files. The second waits,
    # then finds the first one's build.
    local lock package
    exec {lock}>"$cache/lock"
    if ! flock --nonblock "$lock"; then
        echo "== Waiting for another build of FLTK in $cache" >&2
        flock "$lock"
    fi
    package=$(installed_fltk_package "$cache")
    if [ -n "$package" ] && [ "$(cat "$cache/key" 2>/dev/null)" = "$key" ]; then
        exec {lock}>&-
        echo "$package"
        return 0
    fi
    if ! (cd third_party && sha256sum --check --quiet "fltk-$FLTK_VERSION-source.tar.gz.sha256"); then
        echo "error: $archive does not match its SHA-256" >&2
        exit 1
    fi
    echo "== Building FLTK $FLTK_VERSION for $name (once, then kept in $cache;" \
        "about 4 minutes on 2 cores)" >&2
    # Only the cache's own folders: the cache may lie in a folder that holds
    # more.
    rm -rf "$cache/source" "$cache/build" "$cache/install" "$cache/key"
    mkdir -p "$cache/source"
    tar -xzf "$archive" -C "$cache/source" --strip-components=1
    local patch_file
    for patch_file in $patches; do
        patch -p1 --quiet --forward -d "$cache/source" <"$patch_file"
    done
    cmake -S "$cache/source" -B "$cache/build" "${options[@]}" >/dev/null
    cmake --build "$cache/build" -j "$(nproc)" >&2
    cmake --install "$cache/build" >/dev/null
    package=$(installed_fltk_package "$cache")
    # Which fixes this toolkit has, for the builds and tests that use it.
    for patch_file in $patches; do
        basename "$patch_file"
    done >"$package/michelson-patches.txt"
    echo "$key" >"$cache/key"
    exec {lock}>&-
    echo "$package"
}

# The Linux toolkit, for the program that the scripts build, test and
# package: static, with FLTK's Wayland/X11 hybrid backend (a native Wayland
# window where a compositor runs, X11 elsewhere), hardened as the program is.
# The program loads no image files, so the image libraries are the system's
# and the program links none of them. MICHELSON_LINUX_FLTK_CACHE names
# another place for it than build/fltk/linux.
build_linux_fltk() {
    require_packages "${LINUX_FLTK_PACKAGES[@]}" >&2
    local flags="-fstack-protector-strong -fstack-clash-protection -fcf-protection"
    flags+=" -D_FORTIFY_SOURCE=2"
    build_fltk Linux "${MICHELSON_LINUX_FLTK_CACHE:-build/fltk/linux}" "${CXX:-c++}" "${CC:-cc}" \
        "$flags" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DFLTK_BACKEND_WAYLAND=ON -DFLTK_BACKEND_X11=ON \
        -DFLTK_USE_LIBDECOR_GTK=OFF -DFLTK_USE_SYSTEM_LIBDECOR=OFF -DFLTK_USE_SYSTEM_ZLIB=ON \
        -DFLTK_USE_SYSTEM_LIBPNG=ON -DFLTK_USE_SYSTEM_LIBJPEG=ON
}

# The Linux toolkit as a user builds it from source, with FLTK's default of
# GTK's window decorations on Wayland (libdecor's GTK plugin, which starts
# GTK in the program as the display opens), for the tests of a plain build
# on it; kept in build/fltk/linux-gtk.
build_linux_fltk_with_gtk_decorations() {
    require_packages "${LINUX_FLTK_PACKAGES[@]}" "${GTK_FLTK_PACKAGES[@]}" >&2
    build_fltk "Linux, with GTK's decorations" build/fltk/linux-gtk "${CXX:-c++}" "${CC:-cc}" "" \
        -DFLTK_BACKEND_WAYLAND=ON -DFLTK_BACKEND_X11=ON -DFLTK_USE_LIBDECOR_GTK=ON \
        -DFLTK_USE_SYSTEM_LIBDECOR=OFF
}

# Debian's MinGW-w64 cross compiler, by its names, which MINGW_TRIPLET and
# MINGW_COMPILER_SUFFIX give where a distribution names it otherwise than
# x86_64-w64-mingw32-g++-posix.
mingw_triplet=${MINGW_TRIPLET:-x86_64-w64-mingw32}
mingw_suffix=${MINGW_COMPILER_SUFFIX--posix}

# The Windows toolkit, built with that cross compiler. Plain GDI draws it:
# GDI+ would add a DLL and smooth the boxes' outlines at fractional scales.
# MICHELSON_FLTK_CACHE names another place for it than build/fltk/windows.
build_windows_fltk() {
    build_fltk Windows "${MICHELSON_FLTK_CACHE:-$PWD/build/fltk/windows}" \
        "$mingw_triplet-g++$mingw_suffix" "$mingw_triplet-gcc$mingw_suffix" "" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DMINGW_TRIPLET="$mingw_triplet" -DMINGW_COMPILER_SUFFIX="$mingw_suffix" \
        -DFLTK_GRAPHICS_GDIPLUS=OFF -DFLTK_USE_SYSTEM_ZLIB=OFF -DFLTK_USE_SYSTEM_LIBPNG=OFF \
        -DFLTK_USE_SYSTEM_LIBJPEG=OFF
}

# Builds a toolkit with BUILD, one of the builds above, and configures the
# program on it, with CMake's ARGUMENTS (a preset, or a source and a build
# folder, and settings):
#   configure_on BUILD [ARGUMENTS...]
configure_on() {
    local build=$1 package
    shift
    package=$("$build")
    cmake "$@" -DFLTK_DIR="$package" >/dev/null
}
