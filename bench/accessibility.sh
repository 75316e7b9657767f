#!/usr/bin/env bash
# What offering the window to assistive technology costs, measured in one
# run: the program built without the bridge beside the one with it, started
# with no accessibility bus, with a bus as on a desktop where no screen
# reader runs, and with a screen reader's listener hearing its events. For
# each: the time from start to the first image, and the CPU per slider step
# through the window (window_step_cost, each case ROUNDS times, the cases
# interleaved, medians printed). Then how long a screen reader waits for
# the program's answer to a call, idle and with the motor turning
# (reader_answer_time).
#   bench/accessibility.sh [ROUNDS [STEPS]]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
. bench/common.sh
require_packages "${BUILD_PACKAGES[@]}" "${A11Y_PACKAGES[@]}" "${X_PACKAGES[@]}" \
    "${BENCH_PACKAGES[@]}" dbus-daemon dbus-bin at-spi2-core libatspi2.0-dev
rounds=${1:-5}
steps=${2:-1000}

configure_on build_linux_fltk --preset bench -DMICHELSON_ACCESSIBILITY=ON
cmake --build --preset bench -j "$(nproc)" --target michelson window_step_cost \
    reader_answer_time >/dev/null
configure_on build_linux_fltk -S . -B build/bench-without-bridge -DMICHELSON_ACCESSIBILITY=OFF
cmake --build build/bench-without-bridge -j "$(nproc)" --target michelson >/dev/null
cost=build/bench/bench/window_step_cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=("without-bridge none" "bridge none" "bridge bus" "bridge reader")
program_of() {
    [ "$1" = without-bridge ] && echo build/bench-without-bridge/app/michelson ||
        echo build/bench/app/michelson
}
for round in $(seq "$rounds"); do
    for case in "${cases[@]}"; do
        read -r build bus <<<"$case"
        "$cost" "$(program_of "$build")" "$steps" 96 "$bus" 2>/dev/null >>"$work/$build-$bus"
    done
done
printf '%-16s %-8s %10s %14s\n' program bus start-up "CPU per step"
for case in "${cases[@]}"; do
    read -r build bus <<<"$case"
    file=$work/$build-$bus
    startup=$(field "$file" startup_ms | median)
    step=$(field "$file" cpu_ms_per_step | median)
    printf '%-16s %-8s %7s ms %11s ms\n' "$build" "$bus" "$startup" "$step"
done
echo
build/bench/bench/reader_answer_time build/bench/app/michelson
