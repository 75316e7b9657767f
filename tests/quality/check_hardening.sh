#!/usr/bin/env bash
# Checks that the program is built hardened as Debian builds its packages:
# position-independent executable, stack protector, full RELRO with
# immediate binding (hardening-check, from devscripts), and fortified libc
# calls.
#   check_hardening.sh PROGRAM COMPILE_COMMANDS_JSON
set -euo pipefail
program=$1
compile_commands=$2

hardening-check --verbose "$program" || true
# hardening-check judges fortification by finding at least one __*_chk call.
# Every memcpy and memset of this program writes a heap buffer of run-time
# size, which the compiler cannot check, so none is fortified and the check
# raises its documented false alarm. Check the flag on the compilations of
# the program's sources instead, and everything else with hardening-check.
hardening-check --quiet --nofortify --nocfprotection "$program"

program_compilations=$(grep '"command": .*/\(app\|model\|display\)/[^ ]*\.cpp"' "$compile_commands")
[ -n "$program_compilations" ] || { echo "FAIL: no program sources in $compile_commands" >&2; exit 1; }
if grep -v -q -- '-D_FORTIFY_SOURCE=2' <<<"$program_compilations"; then
    echo "FAIL: program sources compiled without -D_FORTIFY_SOURCE=2" >&2
    exit 1
fi
echo "hardened: PIE, stack protector, RELRO, immediate binding, _FORTIFY_SOURCE=2"
