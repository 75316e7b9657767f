#!/usr/bin/env bash
# Runs the README's test command in a fresh root of a Debian release, as a
# new user's machine would: makes the root with debootstrap, clones the
# current commit into it and runs scripts/test.sh there in a chroot, which
# installs everything the tests need from the archive. A maintainer's tool,
# for checking a release; the test command itself does not run it.
#   scripts/test-in-fresh-root.sh RELEASE      (bookworm, trixie, ...)
# The archive is the one this machine's own apt sources name, with the
# release's name in place of this machine's. The root lies in
# MICHELSON_ROOT_DIR (default /var/tmp/michelson-root-RELEASE), which must
# not exist yet: the script makes it, and at the end removes it (unless
# MICHELSON_KEEP_ROOT=1), with whatever it mounted there and whatever still
# runs in it. It touches nothing that it did not make in this run. Needs root
# (or sudo), debootstrap and git.
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:?usage: scripts/test-in-fresh-root.sh RELEASE (bookworm, trixie, ...)}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=MICHELSON_ROOT_DIR,MICHELSON_KEEP_ROOT "$0" "$@"
fi
. scripts/lib/fresh-root.sh
refuse_taken_root "${MICHELSON_ROOT_DIR:-/var/tmp/michelson-root-$release}"
. scripts/lib/package-installer.sh
require_packages debootstrap git
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
    echo "note: the tree has changes that are not committed; the root gets commit $commit" >&2
fi
make_fresh_root "$release"
root=$fresh_root

stage "cloning ${commit:0:12}"
git clone --quiet --no-local . "$root/work/michelson"
git -C "$root/work/michelson" checkout --quiet "$commit"

stage "the test command (scripts/test.sh)"
in_fresh_root /bin/bash -c 'cd /work/michelson && scripts/test.sh'
end_stage
echo "== The test command passed in a fresh $release root"
