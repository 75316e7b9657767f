#!/usr/bin/env bash
# The release files are the same bytes however they are built: the working
# tree is copied to two places of different depth, and scripts/release.sh
# runs in each, one after the other, in different time zones and with
# different umasks. Their dist/ files, and the unstripped programs they come
# from, must be identical; where they differ, the file is named and
# diffoscope shows how.
#   check_reproducible.sh SOURCE_DIR [WINDOWS_FLTK_CACHE [LINUX_FLTK_CACHE]]
# The caches are builds of the toolkit that save building it again: both
# builds share the Windows one, and the first build takes the Linux one. The
# second builds its own Linux toolkit in its copy, as a user's clone does, at
# a path of another length, which nothing in the files may depend on.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
fltk_cache=
linux_fltk_cache=
if [ -n "${2:-}" ] && [ -d "$2" ]; then
    fltk_cache=$(cd "$2" && pwd)
fi
if [ -n "${3:-}" ] && [ -d "$3" ]; then
    linux_fltk_cache=$(cd "$3" && pwd)
fi
work=$(mktemp -d -t michelson-reproducible-XXXXXX)
trap 'rm -rf "$work"' EXIT
epoch=$(git -C "$source_dir" log -1 --format=%ct)

copies=("$work/a/michelson" "$work/b/a/much/longer/path/michelson")
# The first copy takes the given Linux toolkit; the second builds its own in
# itself, where scripts/release.sh keeps it, at a path of another length.
linux_caches=("$linux_fltk_cache" "")
own_linux_cache=${copies[1]}/build/fltk/linux
if [ ${#linux_fltk_cache} -eq ${#own_linux_cache} ]; then
    copies[1]=${copies[1]}-longer
fi
zones=(UTC Pacific/Kiritimati)
masks=(0022 0002)
for i in 0 1; do
    copy=${copies[$i]}
    mkdir -p "$copy"
    # What is tracked and what is new but not ignored: the tree as it is.
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$copy"
    echo "== Release build $((i + 1)) in $copy (TZ=${zones[$i]}, umask ${masks[$i]})"
    (
        umask "${masks[$i]}"
        cd "$copy"
        env TZ="${zones[$i]}" SOURCE_DATE_EPOCH="$epoch" MICHELSON_NO_INSTALL=1 \
            ${fltk_cache:+MICHELSON_FLTK_CACHE="$fltk_cache"} \
            ${linux_caches[$i]:+MICHELSON_LINUX_FLTK_CACHE="${linux_caches[$i]}"} \
            scripts/release.sh >"$copy.log" 2>&1
    ) || { cat "$copy.log"; echo "FAIL: release build $((i + 1))" >&2; exit 1; }
done

a=${copies[0]}
b=${copies[1]}
compared=($(cd "$a" && ls dist/*)
    "build/release/michelson/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/app/michelson"
    build/windows/app/michelson.exe)
if [ "$(cd "$a" && ls dist)" != "$(cd "$b" && ls dist)" ]; then
    echo "FAIL: the builds made different files: $(cd "$a" && ls dist | xargs) / $(cd "$b" && ls dist | xargs)" >&2
    exit 1
fi
failed=0
for file in "${compared[@]}"; do
    if cmp -s "$a/$file" "$b/$file"; then
        echo "identical: $file"
    else
        echo "FAIL: $file differs between the two builds:" >&2
        diffoscope --no-progress --text - "$a/$file" "$b/$file" 2>&1 | head -n 60 >&2 || true
        failed=1
    fi
done
(cd "$a/dist" && sha256sum --check --quiet SHA256SUMS) || { echo "FAIL: SHA256SUMS" >&2; exit 1; }
# The release's package, on the toolkit built from third_party/: its
# metadata, dependencies and contents.
"$(dirname "$0")/../packaging/check_deb.sh" "$a"/dist/michelson_*.deb org.example.Michelson
[ "$failed" -eq 0 ] || exit 1
echo "reproducible: $(cd "$a/dist" && ls | xargs)"
