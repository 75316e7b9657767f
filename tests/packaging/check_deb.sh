#!/usr/bin/env bash
# Checks a binary Debian package of the program, built from debian/ (on the
# distribution's FLTK, or on the toolkit built from third_party/ for the
# project's own release): its metadata, its dependencies against what the
# program needs, its contents, and lintian's verdict.
#   check_deb.sh DEB APP_ID
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
app_id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = michelson ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
[ "$(dpkg-deb -f "$deb" Section)" = science ] || fail "section"
root=$out/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/michelson

# Computed from the binary by dpkg-shlibdeps: every shared library that the
# program needs is there by the package that holds it on this system,
# whatever the release names it (libfltk1.3 or libfltk1.3t64, say), and
# nothing else is. On the static toolkit, FLTK's own libraries are gone
# from it, and what FLTK draws with (X11, Wayland, Cairo, Pango) comes in
# their place.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(sed -E 's/ \([^)]*\)//g; s/, /\n/g' <<<"$depends" | sort -u)
needed=$(readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
[ -n "$needed" ] || fail "no shared library needed by $program"
holders=
for library in $needed; do
    path=$(ldd "$program" | awk -v l="$library" '$1 == l { print $3 }')
    [ -n "$path" ] || fail "$library is not found for $program"
    # Through a merged /usr, dpkg may know the library by either path.
    holder=
    for candidate in "$path" "$(realpath "$path")" "/usr$path" "${path#/usr}"; do
        holder=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$holder" ] && break
    done
    [ -n "$holder" ] || fail "no package holds $path"
    grep -qxF "$holder" <<<"$depended" || fail "Depends lacks $holder, which holds $library: $depends"
    holders+="$holder"$'\n'
done
extra=$(comm -23 <(echo "$depended") <(sort -u <<<"$holders" | sed '/^$/d'))
[ -z "$extra" ] || fail "Depends names packages that no needed library comes from: $extra"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/michelson "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "./usr/share/icons/hicolor/48x48/apps/$app_id.png" ./usr/share/man/man1/michelson.1.gz \
    ./usr/share/doc/michelson/copyright ./usr/share/doc/michelson/changelog.Debian.gz \
    ./usr/share/doc/michelson/changelog.gz \
    ./usr/share/doc/michelson/guia-de-atividades.html; do
    grep -qxF "$file" <<<"$contents" || fail "$file is not in the package"
done

# Unpacked, the desktop files are valid and the program is stripped.
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo"
if readelf -S "$program" | grep -q '\.debug_info'; then
    fail "the packaged program is not stripped"
fi

# lintian exits 2 when it printed any tag, warnings included: judge by E: lines.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$report"
if grep -q '^E:' <<<"$report"; then
    fail "lintian reports errors"
fi
echo "Debian package: ok ($(basename "$deb"): $depends)"
