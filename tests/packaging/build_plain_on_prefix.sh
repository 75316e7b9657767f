#!/usr/bin/env bash
# A plain build by hand on an FLTK 1.4 that was built from source and
# installed, static, in a prefix of its own: configured with nothing but
# that prefix, it must take that FLTK, headers and library, and link.
#   build_plain_on_prefix.sh SOURCE_DIR BUILD_DIR FLTK_PREFIX
set -euo pipefail
source_dir=$1
build=$2
prefix=$(cd "$3" && pwd)
rm -rf "$build"
output=$(env -u FLTK_DIR -u CMAKE_PREFIX_PATH cmake -S "$source_dir" -B "$build" \
    -DCMAKE_PREFIX_PATH="$prefix" 2>&1) || { echo "$output"; echo "FAIL: configure" >&2; exit 1; }
echo "$output" | grep FLTK
if ! grep -qF -- "-- FLTK 1.4: $prefix/include, $prefix/lib/libfltk.a" <<<"$output"; then
    echo "FAIL: the configure step did not take the FLTK 1.4 in $prefix" >&2
    exit 1
fi
cmake --build "$build" --target michelson -j "$(nproc)"
