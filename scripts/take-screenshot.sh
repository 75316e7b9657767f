#!/usr/bin/env bash
# Takes the README's screenshot of the program's window under Xvfb.
#   scripts/take-screenshot.sh [BUILD_DIR]          writes docs/screenshot.png
#   scripts/take-screenshot.sh --check [BUILD_DIR]  fails if docs/screenshot.png is stale
# BUILD_DIR defaults to build/tested and is built when needed.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
build_dir=${1:-build/tested}
tool="$build_dir/tools/michelson_screenshot"
program="$build_dir/app/michelson"
if [ ! -x "$tool" ] || [ ! -x "$program" ]; then
    . scripts/lib/toolkit-build.sh
    require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}"
    configure_on build_linux_fltk -S . -B "$build_dir" -DMICHELSON_BUILD_TOOLS=ON
    cmake --build "$build_dir" --target michelson michelson_screenshot -j "$(nproc)"
fi

if [ "$check" -eq 0 ]; then
    "$tool" capture "$program" docs/screenshot.png
    echo "wrote docs/screenshot.png"
    exit 0
fi
fresh=$(mktemp --suffix=.png)
trap 'rm -f "$fresh"' EXIT
"$tool" capture "$program" "$fresh"
if ! "$tool" compare docs/screenshot.png "$fresh"; then
    echo "docs/screenshot.png is stale: run scripts/take-screenshot.sh and commit it" >&2
    exit 1
fi
echo "docs/screenshot.png is current"
