#!/usr/bin/env bash
# Runs a check with the tool version it was written for, and skips it (exit
# 77, which CTest reports as skipped) with another version or none: a newer
# tool brings checks that did not exist when the code was written.
#   run_pinned.sh VERSION_PREFIX TOOL [ARGUMENTS...]
set -uo pipefail
pinned=$1
tool=$2
shift 2
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
fi
version=$("$tool" --version 2>&1 | grep -oE '[0-9]+\.[0-9]+(\.[0-9]+)?' | head -n 1)
if [[ "$version" != "$pinned" && "$version" != "$pinned".* ]]; then
    echo "skipped: $tool $version found; this check is written for version $pinned"
    exit 77
fi
exec "$tool" "$@"
