# A fresh root of a Debian release, made with debootstrap from the archive
# that this machine's own apt sources name, for the scripts that test in
# one; sourced by them, as root. It touches nothing that it did not make in
# this run: at the end it removes the root (unless MICHELSON_KEEP_ROOT=1),
# with whatever it mounted there and whatever still runs in it, and says how
# long each stage took.
#   refuse_taken_root ROOT     first, before anything else is done
#   make_fresh_root RELEASE [ARCHITECTURE [PACKAGE,...]]
#   stage "what comes next"
#   in_fresh_root COMMAND...

# What this machine's apt reads: one "URI SUITE..." line per source.
host_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        # "deb [OPTIONS] URI SUITE COMPONENT...": the URI and the suite.
        [ -f "$file" ] && awk '$1 == "deb" { sub(/\[[^]]*\] */, ""); print $2, $3 }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && awk '/^URIs:/ { uri = $2 } /^Suites:/ { $1 = ""; suites = $0 }
            /^$/ { if (uri) print uri, suites; uri = "" } END { if (uri) print uri, suites }' "$file"
    done
}

# Each stage's time, said at the end, however the run ends.
stages=()
current_stage=
stage_start=$SECONDS
end_stage() {
    if [ -n "$current_stage" ]; then
        local took=$((SECONDS - stage_start))
        stages+=("$(printf '%-44s %3d min %02d s' "$current_stage" $((took / 60)) $((took % 60)))")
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
fresh_root=
fresh_root_made=0
fresh_root_mounted=()
# Commands that undo what the sourcing script changed on this machine for
# the run, run last.
fresh_root_undo=()
fresh_root_cleanup() {
    local status=$?
    set +e
    end_stage
    if [ "$fresh_root_made" = 1 ]; then
        # Whatever still runs in the root (a server a test left) goes first.
        local pid
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$fresh_root" ]; then
                kill -9 "$pid" 2>/dev/null
            fi
        done
    fi
    local i
    for ((i = ${#fresh_root_mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${fresh_root_mounted[$i]}" 2>/dev/null
    done
    if [ "$fresh_root_made" = 1 ]; then
        if [ "${MICHELSON_KEEP_ROOT:-0}" = 1 ]; then
            echo "the root is kept in $fresh_root"
        else
            rm -rf --one-file-system "$fresh_root"
        fi
    fi
    for ((i = ${#fresh_root_undo[@]} - 1; i >= 0; i--)); do
        eval "${fresh_root_undo[$i]}"
    done
    if [ ${#stages[@]} -gt 0 ]; then
        echo "== Stages"
        printf '%s\n' "${stages[@]}"
    fi
    exit "$status"
}

refuse_taken_root() {
    local root
    root=$(realpath -m -- "$1")
    # A folder that is there already, such as a root kept from an earlier run
    # or one named by mistake, is not this run's to remove; the machine's own
    # root least of all.
    if [ "$root" = / ]; then
        echo "error: MICHELSON_ROOT_DIR names the machine's own root (/); name a new folder" >&2
        exit 1
    fi
    if [ -e "$root" ] || [ -L "$root" ]; then
        echo "error: $root is there already: remove it, or name another MICHELSON_ROOT_DIR" >&2
        exit 1
    fi
    fresh_root=$root
}

make_fresh_root() {
    local root=$fresh_root release=$1 architecture=${2:-} include=ca-certificates,git,sudo${3:+,$3}
    local host_release mirror
    host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(host_sources | awk -v r="$host_release" '$2 == r { print $1; exit }')
    if [ -z "$mirror" ]; then
        echo "error: no Debian archive for $host_release in this machine's apt sources" >&2
        exit 1
    fi
    trap fresh_root_cleanup EXIT
    trap 'exit 130' INT TERM

    stage "debootstrap $release${architecture:+ ($architecture)}"
    # Made here, atomically: a folder that appeared since the check above is
    # another's, and is left alone.
    mkdir -p -- "$(dirname "$root")"
    if ! mkdir -- "$root"; then
        echo "error: $root appeared meanwhile; it is left as it is" >&2
        exit 1
    fi
    fresh_root_made=1
    local log
    log=$(mktemp)
    debootstrap --variant=minbase ${architecture:+--arch="$architecture"} --include="$include" \
        "$release" "$root" "$mirror" >"$log" 2>&1 || { tail -n 20 "$log"; rm -f "$log"; exit 1; }
    rm -f "$log"

    stage "setting up the root"
    # The same archive, with the release's name in place of this machine's.
    # One line per suite: a line takes one suite, and then its components.
    host_sources | awk -v from="$host_release" -v to="$release" '{
        for (i = 2; i <= NF; ++i) { s = $i; sub("^" from, to, s); print "deb " $1 " " s " main" } }' |
        sort -u >"$root/etc/apt/sources.list"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # Certificates and npm settings that this machine's network needs.
    if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
        cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
        chroot "$root" update-ca-certificates >/dev/null
    fi
    [ -f /etc/npmrc ] && cp /etc/npmrc "$root/etc/npmrc"
    local mount
    for mount in proc sys dev dev/pts dev/shm; do
        mkdir -p "$root/$mount"
    done
    mount -t proc proc "$root/proc" && fresh_root_mounted+=("$root/proc")
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && fresh_root_mounted+=("$root/sys")
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && fresh_root_mounted+=("$root/dev")
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && fresh_root_mounted+=("$root/dev/shm")
    # The X servers that the tests start put their sockets here.
    mkdir -p "$root/tmp/.X11-unix" && chmod 1777 "$root/tmp" "$root/tmp/.X11-unix"
}

# A command in the root, with nothing of this machine's environment.
in_fresh_root() {
    chroot "$fresh_root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
