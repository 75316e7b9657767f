#!/usr/bin/env bash
# Builds the Debian package of the current commit, with its build-time tests
# (the unit, window and a11y labels, as debian/rules runs them), in a fresh
# Debian root of another architecture: arm64, s390x (big-endian), i386, ...
# Foreign programs run through qemu-user (binfmt_misc, qemu-user-static);
# i386 runs natively on an amd64 kernel. A maintainer's tool, as
# scripts/test-in-fresh-root.sh is; it says how long each stage took.
#   scripts/test-on-architecture.sh ARCHITECTURE [RELEASE]   (default: trixie)
# The root lies in MICHELSON_ROOT_DIR (default
# /var/tmp/michelson-root-RELEASE-ARCHITECTURE), which must not exist yet,
# and is removed at the end unless MICHELSON_KEEP_ROOT=1. Needs root (or
# sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
architecture=${1:?usage: scripts/test-on-architecture.sh ARCHITECTURE [RELEASE] (arm64, s390x, i386, ...)}
release=${2:-trixie}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=MICHELSON_ROOT_DIR,MICHELSON_KEEP_ROOT "$0" "$@"
fi
. scripts/lib/fresh-root.sh
refuse_taken_root "${MICHELSON_ROOT_DIR:-/var/tmp/michelson-root-$release-$architecture}"
. scripts/lib/package-installer.sh
require_packages debootstrap git qemu-user-static binfmt-support binutils

# Whether this machine's kernel runs a 32-bit x86 program: one that exits 0.
runs_i386() {
    local dir status
    dir=$(mktemp -d)
    printf '.globl _start\n_start: movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' |
        as --32 -o "$dir/exit.o" - && ld -m elf_i386 -o "$dir/exit" "$dir/exit.o" && "$dir/exit" 2>/dev/null
    status=$?
    rm -rf "$dir"
    return "$status"
}
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
    echo "note: the tree has changes that are not committed; the root gets commit $commit" >&2
fi

# Foreign programs are handed to qemu by the kernel: binfmt_misc mounted,
# and qemu-user-static's formats enabled.
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
update-binfmts --enable >/dev/null 2>&1 || true
# An x86-64 kernel built without 32-bit support (as some virtual machines'
# are) cannot run i386 programs, and qemu-user-static registers no format
# for them; then qemu-i386 runs them, registered for this run only.
if [ "$architecture" = i386 ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && ! runs_i386; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
        >/proc/sys/fs/binfmt_misc/register
    fresh_root_undo+=("echo -1 >/proc/sys/fs/binfmt_misc/qemu-i386")
    echo "note: this kernel runs no 32-bit x86 programs; qemu-i386 runs them for this run"
fi

make_fresh_root "$release" "$architecture" dpkg-dev,apt-utils
root=$fresh_root
in_fresh_root sh -c 'echo "the root: $(dpkg --print-architecture), $(uname -m) as the programs see it"'

stage "the source tree of ${commit:0:12}"
# As the repacked upstream tarball and debian/ make it.
mkdir -p "$root/work/michelson"
git archive --format=tar "$commit" -- . ':(exclude)third_party' | tar -xf - -C "$root/work/michelson"

stage "its build dependencies"
in_fresh_root sh -c 'apt-get update -q >/dev/null && cd /work/michelson &&
    DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends ./ >/dev/null'

stage "dpkg-buildpackage with its tests"
# As a build machine runs it: no HOME, two jobs, and a 32-bit root told
# that the machine is 32-bit (uname), as sbuild tells it.
personality=()
case $architecture in
    i386 | armel | armhf) personality=(setarch linux32) ;;
esac
in_fresh_root "${personality[@]}" sh -c 'cd /work/michelson && HOME=/nonexistent DEB_BUILD_OPTIONS=parallel=2 \
    dpkg-buildpackage --no-sign --build=binary' >"$root/build.log" 2>&1 || {
    # The failed tests, and errors, without the compiler lines' -Werror=.
    grep -E '^[0-9]+% tests passed|\*\*\*|\(Failed\)|(^| )error:' "$root/build.log" | tail -n 40
    echo "error: the build or its tests failed on $architecture; the log: $root/build.log" \
        "(kept with MICHELSON_KEEP_ROOT=1)" >&2
    exit 1
}
grep -E '^[0-9]+% tests passed|^Label Time Summary|^(unit|window|a11y) +=' "$root/build.log"
end_stage
echo "== The package built and its tests passed on $architecture ($release)"
