#!/bin/sh
# Packs the staged Windows program into its MSI installer and its zip, and
# copies the program beside them, with every time in them SOURCE_DATE_EPOCH:
#   make_packages.sh STAGE WXS DIST BASENAME TITLE AUTHOR PACKAGE_CODE
# The tools come from the environment: WIXL_PROGRAM, MSIBUILD_PROGRAM,
# FAKETIME_PROGRAM and ZIP_PROGRAM.
set -eu
stage=$1 wxs=$2 dist=$3 base=$4 title=$5 author=$6 package_code=$7
: "${SOURCE_DATE_EPOCH:?must be set}"
export TZ=UTC LC_ALL=C
umask 022

files="michelson.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt guia-de-atividades.html"
for file in $files michelson.ico; do
    chmod 644 "$stage/$file"
    touch -d "@$SOURCE_DATE_EPOCH" "$stage/$file"
done
mkdir -p "$dist"
rm -f "$dist/$base.zip" "$dist/$base.msi"

# zip: the files in a fixed order, with no directory entries and no extra
# fields (owners, Unix times); the DOS times in it are UTC.
(cd "$stage" && "$ZIP_PROGRAM" -q -X -D "$dist/$base.zip" $files)

# wixl writes the time of the build into the installer's summary and a
# fresh revision number (the package code); it runs at the fixed time and
# the summary is then rewritten with the package code of this version. The
# clock stands still there (no "@", which would let it run on from that
# time): wixl 0.106 (Debian 13) dates the files in its cabinet by the clock
# while it builds, so a clock that ran would put in how long the build took.
fixed_time="$(date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')"
(cd "$stage" && "$FAKETIME_PROGRAM" -f "$fixed_time" \
    "$WIXL_PROGRAM" --arch x64 --output "$dist/$base.msi" "$wxs")
"$FAKETIME_PROGRAM" -f "$fixed_time" \
    "$MSIBUILD_PROGRAM" "$dist/$base.msi" -s "$title" "$author" "x64;1033" "{$package_code}"

cp "$stage/michelson.exe" "$dist/michelson.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$dist/michelson.exe" "$dist/$base.msi" "$dist/$base.zip"
