#!/usr/bin/env bash
# Runs a check with the tool version it was written for, and skips it (exit
# 77, which CTest reports as skipped) with another version or none: a newer
# tool brings checks that did not exist when the code was written. With
# MICHELSON_LINT_STRICT=1 (the test command sets it) such a skip fails
# instead, so that a new distribution release cannot silence the checks.
#   run_pinned.sh VERSION_PREFIX TOOL [ARGUMENTS...]
set -uo pipefail
pinned=$1
tool=$2
shift 2
skip() {
    if [ "${MICHELSON_LINT_STRICT:-0}" = 1 ]; then
        echo "FAIL (MICHELSON_LINT_STRICT=1): $1"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
if ! command -v "$tool" >/dev/null 2>&1; then
    skip "$tool is not installed"
fi
version=$("$tool" --version 2>&1 | grep -oE '[0-9]+\.[0-9]+(\.[0-9]+)?' | head -n 1)
if [[ "$version" != "$pinned" && "$version" != "$pinned".* ]]; then
    skip "$tool $version found; this check is written for version $pinned"
fi
exec "$tool" "$@"
