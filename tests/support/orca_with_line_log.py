#!/usr/bin/python3
"""Runs Debian's Orca with its debug log written a line at a time.

Orca opens its debug file with the usual buffer of several kilobytes, so
that what it says reaches the file long after it said it. The tests read
its speech from that file as it comes. Orca also names its process "orca"
and refuses to start beside another process of that name; here it keeps
the interpreter's name, so that the Orcas of tests that run at the same
time, each on buses of its own, leave each other alone:

    orca_with_line_log.py LOG
"""
import builtins
import runpy
import sys
import types

log = sys.argv[1]
plain_open = builtins.open


def open_line_buffered(file, mode='r', *args, **kwargs):
    if file == log and 'w' in mode:
        return plain_open(file, mode, 1)
    return plain_open(file, mode, *args, **kwargs)


builtins.open = open_line_buffered
sys.modules['setproctitle'] = types.SimpleNamespace(setproctitle=lambda name: None)
sys.argv = ['orca', '--debug-file=' + log]
runpy.run_path('/usr/bin/orca', run_name='__main__')
