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
root=$(realpath -m -- "${MICHELSON_ROOT_DIR:-/var/tmp/michelson-root-$release}")
# Refused before anything is done: a folder that is there already, such as a
# root kept from an earlier run or one named by mistake, is not this run's to
# remove; the machine's own root least of all.
if [ "$root" = / ]; then
    echo "error: MICHELSON_ROOT_DIR names the machine's own root (/); name a new folder" >&2
    exit 1
fi
if [ -e "$root" ] || [ -L "$root" ]; then
    echo "error: $root is there already: remove it, or name another MICHELSON_ROOT_DIR" >&2
    exit 1
fi
. scripts/lib/package-installer.sh
require_packages debootstrap git
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
    echo "note: the tree has changes that are not committed; the root gets commit $commit" >&2
fi

# What this machine's apt reads: one "URI SUITE..." line per source.
host_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && awk '$1 == "deb" { $1 = ""; sub(/\[[^]]*\] */, ""); print }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && awk '/^URIs:/ { uri = $2 } /^Suites:/ { $1 = ""; suites = $0 }
            /^$/ { if (uri) print uri, suites; uri = "" } END { if (uri) print uri, suites }' "$file"
    done
}
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(host_sources | awk -v r="$host_release" '$2 == r { print $1; exit }')
if [ -z "$mirror" ]; then
    echo "error: no Debian archive for $host_release in this machine's apt sources" >&2
    exit 1
fi

# Each stage's time, said at the end, however the run ends.
stages=()
current_stage=
stage_start=$SECONDS
end_stage() {
    if [ -n "$current_stage" ]; then
        local took=$((SECONDS - stage_start))
        stages+=("$(printf '%-40s %3d min %02d s' "$current_stage" $((took / 60)) $((took % 60)))")
    fi
    current_stage=
}
stage() {
    end_stage
    current_stage=$1
    stage_start=$SECONDS
    echo "== $1"
}

# What this run has made, and only that, is undone at the end.
root_made=0
mounted=()
cleanup() {
    local status=$?
    set +e
    end_stage
    if [ "$root_made" = 1 ]; then
        # Whatever still runs in the root (a server a test left) goes first.
        local pid
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
                kill -9 "$pid" 2>/dev/null
            fi
        done
    fi
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null
    done
    if [ "$root_made" = 1 ]; then
        if [ "${MICHELSON_KEEP_ROOT:-0}" = 1 ]; then
            echo "the root is kept in $root"
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    if [ ${#stages[@]} -gt 0 ]; then
        echo "== Stages ($release)"
        printf '%s\n' "${stages[@]}"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stage "debootstrap $release"
# Made here, atomically: a folder that appeared since the check above is
# another's, and is left alone.
mkdir -p -- "$(dirname "$root")"
if ! mkdir -- "$root"; then
    echo "error: $root appeared meanwhile; it is left as it is" >&2
    exit 1
fi
root_made=1
log=$(mktemp)
debootstrap --variant=minbase --include=ca-certificates,git,sudo "$release" "$root" "$mirror" \
    >"$log" 2>&1 || { tail -n 20 "$log"; rm -f "$log"; exit 1; }
rm -f "$log"

stage "setting up the root"
# The same archive, with the release's name in place of this machine's.
host_sources | awk -v from="$host_release" -v to="$release" '{
    line = "deb " $1; for (i = 2; i <= NF; ++i) { s = $i; sub("^" from, to, s); line = line " " s }
    print line " main" }' | sort -u >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Certificates and npm settings that this machine's network needs.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null
fi
[ -f /etc/npmrc ] && cp /etc/npmrc "$root/etc/npmrc"
for mount in proc sys dev dev/pts dev/shm; do
    mkdir -p "$root/$mount"
done
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && mounted+=("$root/sys")
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && mounted+=("$root/dev/shm")
# The X servers that the tests start put their sockets here.
mkdir -p "$root/tmp/.X11-unix" && chmod 1777 "$root/tmp" "$root/tmp/.X11-unix"

stage "cloning ${commit:0:12}"
git clone --quiet --no-local . "$root/work/michelson"
git -C "$root/work/michelson" checkout --quiet "$commit"

stage "the test command (scripts/test.sh)"
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c 'cd /work/michelson && scripts/test.sh'
end_stage
echo "== The test command passed in a fresh $release root"
