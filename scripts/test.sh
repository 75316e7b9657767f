#!/usr/bin/env bash
# Builds the simulator and runs every test: a normal build, one with
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows version,
# whose program and installer are tested under Wine, and the web page,
# tested in Chromium, Firefox ESR and WebKitGTK.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
    "${BENCH_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINE_PACKAGES[@]}" "${WEB_PACKAGES[@]}" \
    "${BROWSER_PACKAGES[@]}"

jobs=$(nproc)
# Here a lint check whose tool has another version than the one it is
# written for fails rather than skips.
export MICHELSON_LINT_STRICT=1
MICHELSON_WERROR=ON scripts/windows.sh
MICHELSON_WERROR=ON scripts/web.sh
scripts/web_test_dependencies.sh build/web/test-dependencies
cmake -S . -B build/release -DBUILD_TESTING=ON -DMICHELSON_BUILD_BENCHMARKS=ON \
    -DMICHELSON_WERROR=ON -DMICHELSON_WINDOWS_DIST="$PWD/build/windows/dist" \
    -DMICHELSON_WEB_BUILD="$PWD/build/web" >/dev/null
cmake --build build/release -j "$jobs"
cmake -S . -B build/sanitize -DBUILD_TESTING=ON -DMICHELSON_SANITIZE=ON -DMICHELSON_WERROR=ON \
    >/dev/null
cmake --build build/sanitize -j "$jobs"

echo "== Tests of the normal build, of the Windows build under Wine and of the web page"
ctest --test-dir build/release --output-on-failure -j "$jobs"
echo "== Tests of the sanitized build"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
