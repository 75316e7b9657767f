#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, a valid desktop entry, valid AppStream metadata, the icon in
# every size, the manual page and the licence.
#   check_install.sh BUILD_DIR APP_ID
set -euo pipefail
build_dir=$1
app_id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix/usr" >/dev/null
share=$prefix/usr/share
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
    usr/bin/michelson
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    usr/share/man/man1/michelson.1.gz
    usr/share/doc/michelson/LICENSE usr/share/doc/michelson/guia-de-atividades.html
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/usr/bin/michelson" ] || fail "the program is not executable"

# Each PNG is as large as its folder says (width and height from IHDR).
for size in 16 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x$size/apps/$app_id.png"
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
done

desktop=$share/applications/$app_id.desktop
# Valid without even a hint: one main category, so one menu entry.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects $desktop"
[ -z "$report" ] || fail "desktop-file-validate: $report"
for line in 'Name=Michelson Interferometer' 'Name[pt_BR]=Interferômetro de Michelson' \
    'Exec=michelson' "Icon=$app_id" 'StartupWMClass=Michelson' 'Categories=Education;Physics;'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '^Comment=.*Portuguese' "$desktop" || fail "desktop entry does not say the window is in Portuguese"

metainfo=$share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -q '<name xml:lang="pt_BR">Interferômetro de Michelson</name>' "$metainfo" ||
    fail "metainfo lacks the Portuguese name"
echo "install into a prefix: ok"
