#!/usr/bin/env bash
# Runs a check with a tool version that it has been checked with, and skips
# it (exit 77, which CTest reports as skipped) with another version or none:
# a newer tool brings checks that did not exist when the code was written.
# With MICHELSON_LINT_STRICT=1 (the test command sets it) such a skip fails
# instead, so that a new distribution release cannot silence the checks.
#   run_pinned.sh "VERSION_PREFIX..." TOOL [ARGUMENTS...]
# The versions are those of Debian 12 and Debian 13 (clang-tidy and
# clang-format 14 and 19, cppcheck 2.10 and 2.17); the code is clean under
# each, and formatted alike by both clang-formats.
set -uo pipefail
checked=$1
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
for pinned in $checked; do
    if [[ "$version" == "$pinned" || "$version" == "$pinned".* ]]; then
        exec "$tool" "$@"
    fi
done
skip "$tool $version found; this check has been checked with versions $checked"
