#!/usr/bin/env bash
# The build's hardening never lowers what the user or the distribution asks
# for: configured with CXXFLAGS that already choose _FORTIFY_SOURCE=3 and the
# strongest stack protector, every unit of the program keeps both.
#   check_build_flags.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

CXXFLAGS="-D_FORTIFY_SOURCE=3 -fstack-protector-all" \
    cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
"$(dirname "$0")/check_hardening.py" --compile-commands "$build/compile_commands.json" \
    --fortify 3 --stack-protector all
