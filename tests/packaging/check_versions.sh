#!/usr/bin/env bash
# The version is written once, in CMakeLists.txt's project(); everything
# that the build makes takes it from there. What is written by hand, the
# newest release notes and the Debian changelog's upstream version, must
# name the same version, and so must what the build made of them: the
# AppStream metadata, the manual page, the built page, the web app's worker
# and the Windows files' names.
#   check_versions.sh VERSION SOURCE_DIR BUILD_DIR APP_ID [WEB_BUILD_DIR [WINDOWS_DIST_DIR]]
set -euo pipefail
version=$1
source_dir=$2
build=$3
app_id=$4
web=${5:-}
windows=${6:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

debian=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
[ "${debian%%+ds*}" = "$version" ] || fail "debian/changelog is at $debian, the project at $version"
notes=$(sed -n 's/^### \([0-9.]*\) (.*/\1/p' "$source_dir/docs/releases.md" | head -n 1)
[ "$notes" = "$version" ] || fail "docs/releases.md's newest release notes are for $notes"
appstream=$(grep -o '<release version="[^"]*"' "$build/packaging/$app_id.metainfo.xml" |
    head -n 1 | cut -d '"' -f 2)
[ "$appstream" = "$version" ] || fail "the AppStream metadata's last release is $appstream"
grep -q "^\.TH MICHELSON 1 \"[^\"]*\" \"michelson $version\"" "$build/packaging/michelson.1" ||
    fail "the manual page names another version"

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
