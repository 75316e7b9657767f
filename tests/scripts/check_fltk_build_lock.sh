#!/usr/bin/env bash
# Two builds of the toolkit into one cache, a run and a test command started
# together say, take turns: while one holds the cache's lock, the other
# waits and touches nothing of the cache. The waiting one here is keyed by
# Clang (CXX=clang++, CC=clang), whose version the cache's key reads as
# GCC's is read.
#   check_fltk_build_lock.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
for tool in clang++ clang flock setsid; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian: clang, util-linux)" >&2; exit 1; }
done
work=$(mktemp -d -t michelson-fltk-lock-XXXXXX)
builder=
cleanup() {
    set +e
    [ -n "$builder" ] && kill -- "-$builder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The cache as a build in progress leaves it, with its lock held, and a
# second build started beside it, as a user's script would start it: with
# the system's compilers, and with Clang's.
cd "$source_dir"
check_waits() {
    local cache=$work/fltk-$1
    shift
    mkdir -p "$cache/source"
    echo "being built" >"$cache/source/marker"
    local lock
    exec {lock}>"$cache/lock"
    flock "$lock"
    setsid env MICHELSON_NO_INSTALL=1 MICHELSON_LINUX_FLTK_CACHE="$cache" "$@" bash -c \
        'set -euo pipefail; . scripts/lib/package-installer.sh; . scripts/lib/toolkit-build.sh; build_linux_fltk' \
        >"$cache.log" 2>&1 &
    builder=$!
    for _ in $(seq 100); do
        grep -q "Waiting for another build of FLTK" "$cache.log" && break
        kill -0 "$builder" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q "Waiting for another build of FLTK" "$cache.log"; then
        cat "$cache.log"
        echo "FAIL: a second build ($*) did not wait for the lock" >&2
        exit 1
    fi
    sleep 1
    if ! kill -0 "$builder" 2>/dev/null; then
        cat "$cache.log"
        echo "FAIL: a second build ($*) ended while it waited" >&2
        exit 1
    fi
    if [ "$(cat "$cache/source/marker" 2>/dev/null)" != "being built" ]; then
        echo "FAIL: a second build ($*) deleted the first one's files" >&2
        exit 1
    fi
    kill -- "-$builder"
    wait "$builder" 2>/dev/null || true
    builder=
    exec {lock}>&-
    echo "a second build ($*) waits for the first, and leaves its files alone"
}
check_waits system CXX=c++ CC=cc
check_waits clang CXX=clang++ CC=clang
