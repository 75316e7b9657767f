#!/usr/bin/env bash
# Builds the simulator and runs every test: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
    "${BENCH_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build/release -DBUILD_TESTING=ON -DMICHELSON_BUILD_BENCHMARKS=ON \
    -DMICHELSON_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
cmake -S . -B build/sanitize -DBUILD_TESTING=ON -DMICHELSON_SANITIZE=ON -DMICHELSON_WERROR=ON \
    >/dev/null
cmake --build build/sanitize -j "$jobs"

echo "== Tests of the normal build"
ctest --test-dir build/release --output-on-failure -j "$jobs"
echo "== Tests of the sanitized build"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
