#!/usr/bin/env bash
# CPU time that the Windows program takes while its motor runs, under Wine
# on a private Xvfb, at a display scale set as Windows sets it (LogPixels):
# first with the motor off, then on, each for the same time. Prints the
# program's CPU seconds and the Wine server's.
#   wine_motor_cpu.sh PROGRAM.exe DPI [SECONDS]
# Needs wine64, xvfb and xdotool (Debian packages).
set -euo pipefail
exe=$(realpath "$1")
dpi=$2
seconds=${3:-10}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "error: $tool not found (packages xvfb, xdotool)" >&2; exit 1; }
done
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || { echo "error: Wine not found (package wine64)" >&2; exit 1; }

work=$(mktemp -d -t michelson-wine-cpu-XXXXXX)
xvfb_pid=
cleanup() {
    WINEPREFIX=$work/prefix "$wineserver" --kill 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wineserver" --wait

"$wine" "$exe" >/dev/null 2>&1 &
window=$(timeout 60 xdotool search --sync --name 'Interfer' | head -n 1)
sleep 2
program=$(pgrep -n -f 'michelson\.exe')
server=$(pgrep -n wineserver)
# utime + stime, in seconds.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"; }
span() { echo "$2 $1" | awk '{ printf "%.2f", $1 - $2 }'; }

xdotool windowfocus --sync "$window"
# The toolkit puts the focus on the first slider; the Motor button is the
# fourth control.
xdotool key Tab Tab Tab
p0=$(cpu "$program"); s0=$(cpu "$server")
sleep "$seconds"
p1=$(cpu "$program"); s1=$(cpu "$server")
xdotool key space
sleep "$seconds"
p2=$(cpu "$program"); s2=$(cpu "$server")
xdotool key space
size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
echo "$(basename "$exe") at $dpi DPI (window $size), ${seconds} s each:" \
    "motor off: program $(span "$p0" "$p1") s, Wine server $(span "$s0" "$s1") s;" \
    "motor on: program $(span "$p1" "$p2") s, Wine server $(span "$s1" "$s2") s"
