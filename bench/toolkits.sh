#!/usr/bin/env bash
# The Linux program on the system's FLTK (1.3.8 on Debian 12) beside the one
# on the FLTK of third_party/, measured in one run: the CPU per slider
# step through the window at 96 and 192 dpi (window_step_cost, each case
# ROUNDS times, the cases interleaved, medians printed), the time from start
# to the first image, and the size of the stripped program.
#   bench/toolkits.sh [ROUNDS [STEPS]]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
. bench/common.sh
require_packages "${BUILD_PACKAGES[@]}" "$(system_fltk_package)" "${X_PACKAGES[@]}" \
    "${BENCH_PACKAGES[@]}"
rounds=${1:-5}
steps=${2:-1000}

configure_on build_linux_fltk --preset bench
cmake --build --preset bench -j "$(nproc)" --target michelson window_step_cost >/dev/null
cmake --preset plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build --preset plain -j "$(nproc)" >/dev/null
cost=build/bench/bench/window_step_cost
declare -A programs=([system]=build/plain/app/michelson [$FLTK_VERSION]=build/bench/app/michelson)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for build in system "$FLTK_VERSION"; do
    strip -o "$work/$build" "${programs[$build]}"
    echo "$build: $(stat -c %s "$work/$build") bytes stripped," \
        "$(ldd "${programs[$build]}" | grep -c '=>') shared libraries"
done
for round in $(seq "$rounds"); do
    for dpi in 96 192; do
        for build in system "$FLTK_VERSION"; do
            "$cost" "${programs[$build]}" "$steps" "$dpi" >>"$work/$build-$dpi"
        done
    done
done
printf '%-8s %4s %10s %12s %16s\n' build dpi window start-up "CPU per step"
for dpi in 96 192; do
    for build in system "$FLTK_VERSION"; do
        file=$work/$build-$dpi
        window=$(field "$file" window | head -n 1)
        startup=$(field "$file" startup_ms | median)
        step=$(field "$file" cpu_ms_per_step | median)
        printf '%-8s %4s %10s %9s ms %13s ms\n' "$build" "$dpi" "$window" "$startup" "$step"
    done
done
