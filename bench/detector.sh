#!/usr/bin/env bash
# What the detector's window costs while it is open, measured in one run:
# the CPU per step through the real window (window_step_cost), wavelength A
# stepped and the micrometer stepped as the motor's ticks step it, each
# with the detector's window closed and open, the cases interleaved ROUNDS
# times; the medians, and each open case's ratio to its closed one. Then
# the model's own costs (detector_benchmark): a tick, a jump over the whole
# scale, and the memory after days of motor.
#   bench/detector.sh [ROUNDS [STEPS]]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
. bench/common.sh
require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
rounds=${1:-7}
steps=${2:-3000}

configure_on build_linux_fltk --preset bench
cmake --build --preset bench -j "$(nproc)" --target michelson window_step_cost \
    detector_benchmark >/dev/null
cost=build/bench/bench/window_step_cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=("a closed" "a open" "micrometer closed" "micrometer open")
for round in $(seq "$rounds"); do
    for case in "${cases[@]}"; do
        read -r slider detector <<<"$case"
        "$cost" build/bench/app/michelson "$steps" 96 none "$slider" "$detector" 2>/dev/null \
            >>"$work/$slider-$detector"
    done
done
printf '%-11s %-8s %14s %8s\n' steps detector "CPU per step" ratio
for slider in a micrometer; do
    closed=$(field "$work/$slider-closed" cpu_ms_per_step | median)
    for detector in closed open; do
        step=$(field "$work/$slider-$detector" cpu_ms_per_step | median)
        printf '%-11s %-8s %11s ms %8s\n' "$slider" "$detector" "$step" \
            "$(awk -v a="$step" -v b="$closed" 'BEGIN { printf "%.2f", a / b }')"
    done
done
echo
build/bench/bench/detector_benchmark
