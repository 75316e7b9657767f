#!/usr/bin/env bash
# Makes the Debian source package of the checked-out commit and checks it as
# Debian's archive and CI would, in build/debian/:
#   michelson_<upstream>.orig.tar.gz       the commit's tree without third_party/
#                                          and debian/ (git archive: the same bytes
#                                          every time)
#   michelson_<version>.debian.tar.xz      debian/
#   michelson_<version>.dsc
# then installs its build dependencies, builds it with dpkg-buildpackage
# (its tests run in dh_auto_test unless DEB_BUILD_OPTIONS has nocheck),
# runs lintian --pedantic (no error and no warning may remain), its
# autopkgtests against the built package (autopkgtest ... -- null, which
# installs it on this machine for the tests and removes it afterwards), and
# builds it twice more with reprotest, varying the time, the build path, the
# umask, the locale and the time zone: the two packages must be the same.
# MICHELSON_DEBIAN_SKIP_CHECKS=1 stops after the build. Outside a Git clone
# (a release tarball), there is no commit to make it from: it says so and
# exits with 77, which the test command counts as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --verify --quiet HEAD >/dev/null 2>&1; then
    echo "skipped: the source package is made from a Git commit, and $(pwd) is no Git clone" >&2
    exit 77
fi
. scripts/lib/package-installer.sh
require_packages "${DEBIAN_PACKAGES[@]}"

if [ -n "$(git status --porcelain -- . ':(exclude)build' 2>/dev/null)" ]; then
    echo "warning: the tree has changes that are not committed; the source package is the" \
        "commit's, without them" >&2
fi
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
out=build/debian
source_dir=$out/michelson-$upstream
rm -rf "$out"
mkdir -p "$out"

echo "== The source package of $(git rev-parse --short HEAD): michelson $version"
# The commit's time in the tar headers, and no name or time in gzip's.
git archive --format=tar --prefix="michelson-$upstream/" HEAD -- . ':(exclude)third_party' \
    ':(exclude)debian' | gzip -9 -n >"$out/michelson_$upstream.orig.tar.gz"
tar -xzf "$out/michelson_$upstream.orig.tar.gz" -C "$out"
git archive --format=tar HEAD debian | tar -xf - -C "$source_dir"
(cd "$out" && dpkg-source --build "michelson-$upstream" >/dev/null)

echo "== Its build dependencies"
require_build_dependencies "$source_dir"

echo "== The binary package, with its tests unless DEB_BUILD_OPTIONS has nocheck"
# As a build machine runs it: no HOME (sbuild's does not exist), a TMPDIR of
# its own, and two jobs, tests included, unless DEB_BUILD_OPTIONS says
# otherwise.
mkdir -p "$out/tmp"
(cd "$source_dir" && HOME=/nonexistent TMPDIR=$(realpath ../tmp) \
    DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=2} dpkg-buildpackage --no-sign)
changes=$out/michelson_${version}_$(dpkg --print-architecture).changes
ls -l "$out"
[ "${MICHELSON_DEBIAN_SKIP_CHECKS:-0}" = 1 ] && exit 0

echo "== lintian, pedantic"
# Judged by its tags: errors and warnings fail; information does not. The
# package overrides none. Two warnings are the upload's to mend and are only
# named here: no ITP bug is closed until a maintainer files one
# (docs/debian.md, "Before the first upload"), and a lintian older than the
# Standards-Version (Debian 12's knows 4.6.2) says it cannot check it.
awaited='initial-upload-closes-no-bugs|newer-standards-version'
report=$(lintian --pedantic --display-info --tag-display-limit 0 "$changes" 2>&1 || true)
echo "$report"
if grep -E '^[EW]: ' <<<"$report" | grep -qvE "^W: michelson[^:]*: ($awaited) "; then
    echo "error: lintian reports errors or warnings" >&2
    exit 1
fi
named=$(grep -E '^W: ' <<<"$report" | grep -oE "$awaited" | sort -u | paste -sd ' ' || true)
[ -z "$named" ] || echo "note: warnings named, not hidden (see above): $named"

echo "== autopkgtest, against the built package, on this machine"
installed_before=$(dpkg-query -W -f='${Status}' michelson 2>/dev/null || true)
gain_root=()
[ "$(id -u)" -eq 0 ] || gain_root=(--gain-root=sudo)
status=0
autopkgtest "${gain_root[@]}" --output-dir "$out/autopkgtest" "$out"/michelson_*.deb \
    "$source_dir/" -- null || status=$?
if [[ "$installed_before" != *"install ok installed"* ]]; then
    run_as_root dpkg --purge michelson >/dev/null 2>&1 || true
fi
[ "$status" -eq 0 ] || { echo "error: autopkgtest failed ($status)" >&2; exit 1; }

echo "== reprotest: two builds, varied, give the same package"
reprotest --vary=-all,+time,+build_path,+umask,+locales,+timezone \
    --store-dir "$out/reprotest" \
    -c 'DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage --no-sign --build=binary' \
    "$source_dir" '../*.deb' -- null
echo "Debian source package: ok ($version)"
