#!/usr/bin/env bash
# Builds the simulator and runs every test: a normal build on the bundled FLTK,
# on X11 and on Wayland; one with AddressSanitizer and
# UndefinedBehaviorSanitizer on the system's FLTK; the Windows version,
# whose program and installer are tested under Wine; and the web page,
# tested in Chromium, Firefox ESR and WebKitGTK.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${A11Y_PACKAGES[@]}" "$(system_fltk_package)" "${X_PACKAGES[@]}" \
    "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINE_PACKAGES[@]}" \
    "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}" "${WAYLAND_TEST_PACKAGES[@]}" "${GTK_FLTK_PACKAGES[@]}" \
    "${DEBIAN_PACKAGES[@]}"
require_packages_without_starting "${WEB_SERVER_PACKAGES[@]}"

jobs=$(nproc)
# Here a lint check whose tool has another version than the one it is
# written for fails rather than skips.
export MICHELSON_LINT_STRICT=1
MICHELSON_WERROR=ON scripts/build-windows.sh
MICHELSON_WERROR=ON scripts/build-web.sh
tests/web/install_dependencies.sh build/web/test-dependencies
# The plain build's tests take the toolkit as a user builds it, which the
# tested preset names by its folder.
build_linux_fltk_with_gtk_decorations >/dev/null
# The configurations are CMakePresets.json's, as a maintainer's IDE sees them:
# the tested build on the bundled FLTK, the sanitized one on the system's FLTK.
configure_on build_linux_fltk --preset tested
cmake --build --preset tested -j "$jobs"
cmake --preset sanitized >/dev/null
cmake --build --preset sanitized -j "$jobs"

echo "== Tests of the normal build, of the Windows build under Wine and of the web page"
ctest --preset tested -j "$jobs"
echo "== Tests of the sanitized build"
ctest --preset sanitized -j "$jobs"
