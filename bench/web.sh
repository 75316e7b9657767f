#!/usr/bin/env bash
# Builds the web page and the native benchmark, and times the page's
# WebAssembly renderer under Node beside the native renderer in one run.
# An optional argument sets the number of alternated rounds (7).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" \
    "${WEB_PACKAGES[@]}"

scripts/build-web.sh >/dev/null
configure_on build_linux_fltk --preset bench
cmake --build --preset bench --target fringe_benchmark -j "$(nproc)"
exec node bench/web_benchmark.mjs build/web/module build/bench/bench/fringe_benchmark "$@"
