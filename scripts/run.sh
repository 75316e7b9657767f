#!/usr/bin/env bash
# Builds the simulator on the FLTK of third_party/ and starts it: a
# native Wayland window where a Wayland desktop runs, an X11 window
# elsewhere, sharp at the display's scale.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/toolkit-build.sh
require_packages "${BUILD_PACKAGES[@]}" "${A11Y_PACKAGES[@]}"
configure_on build_linux_fltk --preset run
cmake --build --preset run -j "$(nproc)"
exec build/run/app/michelson
