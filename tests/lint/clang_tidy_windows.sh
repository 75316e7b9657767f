#!/usr/bin/env bash
# clang-tidy on the Windows program's own units, with the Windows build's
# compile commands: MinGW-w64's g++ compiles them, and clang-tidy is told
# where that compiler keeps its C++ library's headers, which Clang does not
# find by itself beside Debian's MinGW-w64 (the Windows headers it finds).
#   clang_tidy_windows.sh WINDOWS_BUILD_DIR COMMAND...
# COMMAND is clang-tidy's (through run_pinned.sh) with its files; the build's
# compile commands and the headers' folders are added to it.
set -euo pipefail
build=$1
shift
database=$build/compile_commands.json
if [ ! -f "$database" ]; then
    echo "FAIL: $database is missing: scripts/build-windows.sh makes it" >&2
    exit 1
fi
compiler=$(python3 -c 'import json, shlex, sys
entry = json.load(open(sys.argv[1]))[0]
print(entry["arguments"][0] if "arguments" in entry else shlex.split(entry["command"])[0])' "$database")
extra=()
while read -r dir; do
    extra+=("--extra-arg=-isystem$dir")
done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | grep '/c++' | sed 's/^ *//')
if [ ${#extra[@]} -eq 0 ]; then
    echo "FAIL: $compiler names no C++ headers" >&2
    exit 1
fi
# Windows' headers are included through their umbrellas (windows.h,
# oleacc.h), the only ones meant to be, as GLib's are (.clang-tidy): which
# header inside them declares what is not the program's to name.
exec "$@" -p "$build" "${extra[@]}" --checks=-misc-include-cleaner
