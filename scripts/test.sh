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
# The configurations are CMakePresets.json's, as a maintainer's IDE sees them.
cmake --preset tested >/dev/null
cmake --build --preset tested -j "$jobs"
cmake --preset sanitized >/dev/null
cmake --build --preset sanitized -j "$jobs"

echo "== Tests of the normal build, of the Windows build under Wine and of the web page"
ctest --preset tested -j "$jobs"
echo "== Tests of the sanitized build"
ctest --preset sanitized -j "$jobs"
