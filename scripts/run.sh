#!/usr/bin/env bash
# Builds the simulator and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages "${BUILD_PACKAGES[@]}"

cmake --preset plain >/dev/null
cmake --build --preset plain -j "$(nproc)"
exec build/run/app/michelson
