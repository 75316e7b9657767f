#!/usr/bin/env bash
# The version is written once, in CMakeLists.txt's project(); everything
# that the build makes takes it from there. What is written by hand, the
# Debian changelog and the AppStream releases, must name the same version
# first, and so must the built page, the web app's worker and the Windows
# files' names.
#   check_versions.sh VERSION SOURCE_DIR [WEB_BUILD_DIR [WINDOWS_DIST_DIR]]
set -euo pipefail
version=$1
source_dir=$2
web=${3:-}
windows=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

debian=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
[ "${debian%%+ds*}" = "$version" ] || fail "debian/changelog is at $debian, the project at $version"
appstream=$(grep -o '<release version="[^"]*"' "$source_dir/packaging/michelson.metainfo.xml.in" |
    head -n 1 | cut -d '"' -f 2)
[ "$appstream" = "$version" ] || fail "the AppStream metadata's last release is $appstream"

if [ -n "$web" ]; then
    page=$web/page/michelson-$version-web.html
    [ -f "$page" ] || fail "no page $page"
    grep -q "<meta name=\"generator\" content=\"michelson $version," "$page" ||
        fail "the page names another version"
    grep -qx "const VERSION = '$version';" "$web/site/sw.js" || fail "the worker names another version"
fi
if [ -n "$windows" ]; then
    for file in "michelson-$version-windows-x64.msi" "michelson-$version-windows-x64.zip"; do
        [ -f "$windows/$file" ] || fail "no $file in $windows"
    done
fi
echo "one version everywhere: $version"
