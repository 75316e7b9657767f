#!/usr/bin/env bash
# The package installer waits for a lock that another program holds (a
# fresh desktop's automatic updates), says once what it waits for, and goes
# on when the lock is free. apt-get itself is a stand-in here that, as apt
# does when given DPkg::Lock::Timeout, waits for the lock; the lock is a
# file of the test's own, held by another process as dpkg holds its own.
#   check_package_lock_wait.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
command -v lslocks >/dev/null || { echo "SKIP: lslocks (util-linux) is missing"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }
work=$(mktemp -d)
holder_pid=
trap '[ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

lock=$work/lock-frontend
touch "$lock"
# A POSIX lock, as dpkg takes it, held for three seconds.
python3 -c '
import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3)
' "$lock" >"$work/holder.out" &
holder_pid=$!
until grep -q held "$work/holder.out" 2>/dev/null; do sleep 0.05; done

mkdir "$work/bin"
cat >"$work/bin/apt-get" <<STUB
#!/usr/bin/env python3
import fcntl, sys
with open("$work/apt-get.calls", "a") as calls:
    calls.write(" ".join(sys.argv[1:]) + "\n")
if "install" in sys.argv:
    # As apt with DPkg::Lock::Timeout: blocks until the lock is free.
    lock = open("$lock", "w")
    fcntl.lockf(lock, fcntl.LOCK_EX)
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"

started=$(date +%s%N)
output=$(cd "$source_dir" && PATH="$work/bin:$PATH" MICHELSON_DPKG_LOCK="$lock" bash -c '
    . scripts/lib/package-installer.sh
    require_packages michelson-test-no-such-package' 2>&1) || fail "the installer failed: $output"
waited_ms=$((($(date +%s%N) - started) / 1000000))
echo "$output"
[ "$(grep -c '^Waiting for python3 (process [0-9]*) to finish' <<<"$output")" = 1 ] ||
    fail "the installer did not say once what it waits for"
grep -q "install .*-o DPkg::Lock::Timeout=[1-9]" "$work/apt-get.calls" ||
    grep -q "DPkg::Lock::Timeout=[1-9][0-9]* install" "$work/apt-get.calls" ||
    fail "apt-get was not told to wait for the lock: $(cat "$work/apt-get.calls")"
[ "$waited_ms" -ge 2000 ] || fail "the installer did not wait for the lock ($waited_ms ms)"
echo "the installer waited $waited_ms ms for the lock"
