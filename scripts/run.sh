#!/usr/bin/env bash
# Builds the simulator and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build/run >/dev/null
cmake --build build/run --target michelson -j "$(nproc)"
exec build/run/app/michelson
