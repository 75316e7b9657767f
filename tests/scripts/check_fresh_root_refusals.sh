#!/usr/bin/env bash
# scripts/test-in-fresh-root.sh refuses a root that is there already, and the
# machine's own root, before it does anything, and touches neither: a file in
# the existing folder and a process running chrooted there are still there
# afterwards. The machine's own root is tried in a PID and mount namespace of
# its own, with / read-only there, so that a script that did not refuse could
# neither kill the machine's processes nor remove a file.
#   check_fresh_root_refusals.sh SOURCE_DIR
# Needs root (or sudo without a password), as the script does.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
script=$source_dir/scripts/test-in-fresh-root.sh
if [ "$(id -u)" -ne 0 ]; then
    if sudo -n true 2>/dev/null; then
        exec sudo -n "$0" "$@"
    fi
    echo "SKIP: the script under test runs as root, and so does this check: run it as root" \
        "or with sudo that asks no password"
    exit 77
fi
for tool in unshare chroot ldd; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d -t michelson-refusals-XXXXXX)
sleeper=
calls=
cleanup() {
    set +e
    [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
    wait 2>/dev/null
    rm -rf --one-file-system "$work"
    [ -n "$calls" ] && rm -f "$calls"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# A kept root: a file, and a sleep that runs chrooted in it.
kept=$work/kept-root
mkdir -p "$kept/bin"
cp "$(command -v sleep)" "$kept/bin/sleep"
for library in $(ldd "$(command -v sleep)" | grep -o '/[^ ]*'); do
    mkdir -p "$kept$(dirname "$library")"
    cp "$library" "$kept$library"
done
echo "a student's work" >"$kept/keep-me"
chroot "$kept" /bin/sleep 600 &
sleeper=$!
sleep 0.5
kill -0 "$sleeper" || { echo "FAIL: the chrooted process did not start" >&2; exit 1; }

if output=$(MICHELSON_ROOT_DIR=$kept "$script" bookworm 2>&1); then
    fail "an existing root was not refused"
fi
echo "$output"
grep -q "is there already" <<<"$output" || fail "no message names the existing root"
[ "$(cat "$kept/keep-me" 2>/dev/null)" = "a student's work" ] || fail "the existing root's file is gone"
kill -0 "$sleeper" 2>/dev/null || fail "the process running in the existing root was killed"

# The machine's own root, where a mistake can reach nothing. The commands
# that could do harm (kill, rm, mount, umount, chroot, debootstrap) are
# functions for the script that only note their call (the shell that runs
# it calls the real ones by name). On a machine whose /
# is a mount of its own, the script runs in a PID and mount namespace too,
# whose own processes are a shell and a sleep and whose / is read-only. In
# a chroot (the fresh root that the script itself makes), / is no mount and
# cannot be made read-only; there the PID namespace alone, and the notes.
# Noted in shared memory, which stays writable when / is read-only.
calls=$(mktemp /dev/shm/michelson-refusal-calls-XXXXXX)
inner='
    if [ "$2" = read-only ]; then
        command mount --make-rprivate / && command mount -o remount,bind,ro / || exit 3
    fi
    sleep 600 &
    MICHELSON_ROOT_DIR=/ "$1" bookworm
    status=$?
    builtin kill -0 $! 2>/dev/null || echo "the namespace'"'"'s sleep was killed"
    builtin kill $!
    exit "$status"'
if mountpoint -q /; then
    isolation=(unshare --pid --fork --mount-proc --mount)
    root_mode=read-only
else
    isolation=(unshare --pid --fork)
    root_mode=as-it-is
fi
output=$(
    for command in kill rm mount umount chroot debootstrap; do
        eval "$command() { echo \"$command \$*\" >>'$calls'; }"
        export -f "$command"
    done
    "${isolation[@]}" bash -c "$inner" refusal "$script" "$root_mode" 2>&1
) && status=0 || status=$?
echo "$output"
case $status in
    0) fail "the machine's own root was not refused" ;;
    3) echo "FAIL: could not make / read-only in a mount namespace" >&2; exit 1 ;;
esac
grep -q "the machine's own root" <<<"$output" || fail "no message says that / is the machine's own root"
grep -q "sleep was killed" <<<"$output" && fail "a process was killed"
[ -s "$calls" ] && fail "the script did harm, stopped only by the tests' stand-ins: $(xargs <"$calls")"
[ "$failed" -eq 0 ] && echo "both refused, and nothing was touched"
exit "$failed"
