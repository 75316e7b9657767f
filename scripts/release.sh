#!/usr/bin/env bash
# Builds the release files of the checked-out commit into dist/:
#   michelson_<version>_<arch>.deb              the Debian package
#   michelson-<version>-windows-x64.msi         the Windows installer
#   michelson-<version>-windows-x64.zip         the portable Windows zip
#   michelson-<version>-web.html                the web page, one offline file
#   michelson-<version>-web-site.zip            the web app's folder, for a web server
#   SHA256SUMS                                  their checksums (sha256sum -c)
# The same commit gives the same bytes wherever it is built, whenever, in any
# time zone and with any umask: every time in the files is the last commit's
# (SOURCE_DATE_EPOCH), and the build paths are mapped out of the binaries.
# Run it in a clean clone.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${A11Y_PACKAGES[@]}" dpkg-dev debhelper fakeroot \
    "${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
# The files carry the last commit's time, so they must be that commit's.
# MICHELSON_RELEASE_ALLOW_DIRTY=1 builds a tree with changes all the same.
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    if [ "${MICHELSON_RELEASE_ALLOW_DIRTY:-0}" != 1 ]; then
        echo "error: the tree has changes that are not committed, so the files would not be" \
            "those of the commit; commit them, or set MICHELSON_RELEASE_ALLOW_DIRTY=1" >&2
        exit 1
    fi
    echo "warning: the tree has changes that are not committed; the files are not" \
        "those of the commit" >&2
fi
jobs=$(nproc)
version=$(sed -n 's/^project(michelson VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "== The Debian package"
# From debian/, as Debian's own is, with packaging/release-deb.patch applied:
# it links the toolkit built from third_party/. In a copy of the tree, as
# dpkg-buildpackage leaves its files beside the tree it builds.
rm -rf build/release dist
fltk_package=$(build_linux_fltk)
mkdir -p build/release/michelson
tar --exclude=./.git --exclude=./build --exclude=./dist --exclude=./third_party -cf - . |
    tar -xf - -C build/release/michelson
(
    cd build/release/michelson
    patch --quiet -p1 --no-backup-if-mismatch <packaging/release-deb.patch
    MICHELSON_FLTK_DIR=$fltk_package DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        dpkg-buildpackage --no-sign --build=binary --build-profiles=nocheck \
        >../build.log 2>&1 || { cat ../build.log; exit 1; }
)

echo "== The Windows installer and zip"
rm -rf build/windows
scripts/build-windows.sh >/dev/null

echo "== The web page"
rm -rf build/web/cmake
scripts/build-web.sh >/dev/null

mkdir dist
cp "build/release/michelson_${version}_$(dpkg --print-architecture).deb" \
    build/windows/packages/*.msi build/windows/packages/*.zip build/web/page/*.html dist/
# The web app's folder as one archive: its files in a fixed order, with the
# last commit's time, fixed permissions and no directory entries or extra
# fields (owners, Unix times); the times in it are UTC.
(
    cd build/web/site
    mapfile -t files < <(find . -type f -printf '%P\n' | LC_ALL=C sort)
    chmod 644 "${files[@]}"
    touch -d "@$SOURCE_DATE_EPOCH" "${files[@]}"
    zip -q -X -D "../../../dist/michelson-$version-web-site.zip" "${files[@]}"
)
(cd dist && sha256sum -- * >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
