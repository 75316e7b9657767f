#!/usr/bin/env bash
# cppcheck with every branch analysed: from 2.11 on it limits its analysis
# of long functions by default, says so as "information" and fails the run;
# --check-level=exhaustive lifts the limit (earlier versions have no limit
# and no such option).
if cppcheck --help 2>/dev/null | grep -q -- '--check-level'; then
    exec cppcheck --check-level=exhaustive "$@"
fi
exec cppcheck "$@"
