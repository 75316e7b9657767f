#!/usr/bin/env bash
# Builds the default (RelWithDebInfo, -O2) configuration with the benchmarks
# (also window_step_cost, beside it in build/bench/bench/) and runs the
# renderer benchmark: reference loop, fast path and cosine floor side by side,
# with the ratios at the end. Extra arguments go to Google Benchmark, for
# instance --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

configure_on build_linux_fltk --preset bench
cmake --build --preset bench -j "$(nproc)"
exec build/bench/bench/fringe_benchmark "$@"
