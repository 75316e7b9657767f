#!/usr/bin/env bash
# Checks the Windows program and its packages without running them: a
# 64-bit GUI program that needs no DLL Windows lacks, with ASLR (high
# entropy) and DEP, stripped, carrying its icon and version; the zip and the
# installer with what they must hold.
#   check_windows.sh DIST_DIR VERSION
set -euo pipefail
dist=$1
version=$2
exe=$dist/michelson.exe
base=michelson-$version-windows-x64
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
for expected in 'Magic[[:space:]]+020b' 'Subsystem[[:space:]]+00000002' HIGH_ENTROPY_VA DYNAMIC_BASE \
    NX_COMPAT; do
    grep -Eq "$expected" <<<"$headers" || fail "michelson.exe: no $expected in its PE header"
done
# Only DLLs that every Windows has: the C++ runtime, libgcc, winpthread and
# the toolkit are linked in; oleacc.dll serves the screen readers, winmm.dll
# plays the image's sound.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
    ole32.dll oleacc.dll oleaut32.dll shell32.dll user32.dll winmm.dll winspool.drv ws2_32.dll "
dlls=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers")
[ -n "$dlls" ] || fail "michelson.exe imports no DLL at all"
for dll in $dlls; do
    [[ "$system_dlls" == *" $dll"[[:space:]]* ]] || fail "michelson.exe needs $dll, which Windows lacks"
done
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
    fail "michelson.exe is not stripped"
fi

# The icon that Explorer shows, in every size, and the version information.
wrestool --extract --type=14 --output="$scratch/icon.ico" "$exe"
sizes=$(icotool --list "$scratch/icon.ico" | grep -oE 'width=[0-9]+' | cut -d= -f2 | sort -n | xargs)
[ "$sizes" = "16 24 32 48 64 128 256" ] || fail "the program's icon has the sizes $sizes"
strings=$(wrestool --extract --raw --type=16 "$exe" | strings -el)
for expected in ProductName 'Michelson Interferometer' FileVersion "$version" FileDescription \
    'MIT License' 'The michelson developers'; do
    grep -qF "$expected" <<<"$strings" || fail "the version information lacks $expected"
done

# The zip: the program, its documents in Windows' line ends, and the
# classroom guide as it is.
names=$(unzip -Z1 "$dist/$base.zip" | xargs)
[ "$names" = "michelson.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt guia-de-atividades.html" ] ||
    fail "the zip holds: $names"
unzip -q "$dist/$base.zip" -d "$scratch/zip"
cmp -s "$scratch/zip/michelson.exe" "$exe" || fail "the zip's michelson.exe is not the program"
cmp -s "$scratch/zip/guia-de-atividades.html" "$(dirname "$0")/../../docs/guia-de-atividades.html" ||
    fail "the zip's guide is not docs/guia-de-atividades.html"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    grep -q $'\r$' "$scratch/zip/$text" || fail "$text has no CRLF line ends"
done

# The installer: a per-machine product with its name, version, publisher and
# icon, and a fixed revision.
summary=$(msiinfo suminfo "$dist/$base.msi")
grep -q "Subject: Michelson Interferometer $version" <<<"$summary" || fail "MSI summary: $summary"
grep -q 'Template: x64;1033' <<<"$summary" || fail "the MSI is not for x64"
properties=$(msiinfo export "$dist/$base.msi" Property)
for expected in $'ALLUSERS\t1' $'ProductVersion\t'"$version" $'Manufacturer\tThe michelson developers' \
    $'ProductName\tMichelson Interferometer' $'ARPPRODUCTICON\tmichelson.ico'; do
    grep -qF "$expected" <<<"$properties" || fail "MSI property missing: $expected"
done
echo "Windows program and packages: ok ($(wc -c <"$exe") bytes, imports: $(xargs <<<"$dlls"))"
