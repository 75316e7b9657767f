#!/usr/bin/env bash
# Makes a fresh Wine prefix, the template that the Wine tests copy.
#   make_wine_prefix.sh PREFIX WINE_LOADER WINESERVER
set -euo pipefail
prefix=$1 wine=$2 wineserver=$3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$prefix"
# No display: setting up a prefix draws nothing.
env -u DISPLAY "$wine" wineboot --init
"$wineserver" --wait
[ -d "$prefix/drive_c/windows/system32" ] || { echo "FAIL: no prefix made in $prefix" >&2; exit 1; }
echo "Wine prefix ready: $prefix ($("$wine" --version))"
