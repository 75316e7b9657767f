#!/usr/bin/python3
"""Runs Debian's Orca with its debug log written a line at a time.

Orca opens its debug file with the usual buffer of several kilobytes, so
that what it says reaches the file long after it said it. The tests read
its speech from that file as it comes. Orca also refuses to start beside
any other process of this user named "orca" (its own launcher's check,
otherOrcas), which on a blind developer's desktop is the Orca they listen
with; a test's Orca, on buses of its own, disturbs no other, so here it
starts all the same, and it keeps the interpreter's name, so that the
Orcas of tests that run at the same time leave each other alone:

    orca_with_line_log.py LOG
"""
import builtins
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
# The launcher's definitions without running it, then its main() with the
# check for other Orcas answered: none.
launcher = {'__name__': 'orca_launcher', '__file__': '/usr/bin/orca'}
with plain_open('/usr/bin/orca', encoding='utf-8') as source:
    exec(compile(source.read(), '/usr/bin/orca', 'exec'), launcher)
if 'otherOrcas' in launcher:
    launcher['otherOrcas'] = lambda: []
sys.exit(launcher['main']())
