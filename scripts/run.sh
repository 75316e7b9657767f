#!/usr/bin/env bash
# Builds the simulator on the FLTK of third_party/ and starts it: a
# native Wayland window where a Wayland desktop runs, an X11 window
# elsewhere, sharp at the display's scale.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/package-installer.sh
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${A11Y_PACKAGES[@]}"
build_linux_fltk

cmake --preset run -DFLTK_DIR="$fltk_package" >/dev/null
cmake --build --preset run -j "$(nproc)"
exec build/run/app/michelson
