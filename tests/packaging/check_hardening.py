#!/usr/bin/env python3
"""Checks that the program is built hardened.

Every compilation of the program's own sources (app/, model/, display/) in
compile_commands.json is run again by the preprocessor alone, and its
predefined macros and flags must show: a stack protector at least as strong
as -fstack-protector-strong, stack clash protection, full control-flow
protection where the target has it (x86), position-independent code, and
_FORTIFY_SOURCE at the expected level wherever the unit is optimised (the C
library's fortified calls need optimisation). With --program, the linked
executable is also checked by hardening-check (devscripts): PIE, stack
protector, full RELRO and immediate binding.

usage: check_hardening.py --compile-commands FILE --fortify LEVEL
                          [--stack-protector strong|all] [--program PROGRAM]
"""
import argparse
import json
import platform
import re
import shlex
import subprocess
import sys

PROGRAM_SOURCE = re.compile(r"/(app|model|display)/[^/]+\.cpp$")


def predefined_macros(entry):
    """The macros a compilation defines, from its own command line."""
    argv = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    preprocess = []
    skip = False
    for arg in argv:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg == "-c":
            continue
        preprocess.append(arg)
    preprocess += ["-E", "-dM", "-o", "-"]
    output = subprocess.run(preprocess, cwd=entry["directory"], check=True,
                            capture_output=True, text=True).stdout
    macros = {}
    for line in output.splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] == "#define":
            macros[parts[1]] = parts[2] if len(parts) == 3 else ""
    return argv, macros


def last_of(argv, family):
    """The last flag of a family (-fstack-clash-protection or its -fno- form)."""
    found = None
    for arg in argv:
        if arg.startswith(family) or arg.startswith(family.replace("-f", "-fno-", 1)):
            found = arg
    return found


def check_unit(entry, fortify, stack_protector):
    argv, macros = predefined_macros(entry)
    faults = []
    wanted_ssp = "__SSP_ALL__" if stack_protector == "all" else None
    if wanted_ssp and wanted_ssp not in macros:
        faults.append("not compiled with -fstack-protector-all as asked")
    if not any(m in macros for m in ("__SSP_STRONG__", "__SSP_ALL__")):
        faults.append("no stack protector as strong as -fstack-protector-strong")
    if last_of(argv, "-fstack-clash-protection") != "-fstack-clash-protection":
        faults.append("no -fstack-clash-protection")
    if "__x86_64__" in macros or "__i386__" in macros:
        if macros.get("__CET__") != "3":
            faults.append("no full -fcf-protection")
    if not any(m in macros for m in ("__PIE__", "__pie__", "__PIC__", "__pic__")):
        faults.append("not position-independent")
    if "__OPTIMIZE__" in macros:
        level = macros.get("_FORTIFY_SOURCE")
        if level is None or int(level) < fortify:
            faults.append(f"_FORTIFY_SOURCE is {level}, not {fortify} or more")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--fortify", type=int, required=True)
    parser.add_argument("--stack-protector", choices=("strong", "all"), default="strong")
    parser.add_argument("--program")
    args = parser.parse_args()

    with open(args.compile_commands, encoding="utf-8") as f:
        entries = [e for e in json.load(f) if PROGRAM_SOURCE.search(e["file"])]
    if not entries:
        sys.exit(f"FAIL: no program sources in {args.compile_commands}")
    failed = False
    for entry in entries:
        for fault in check_unit(entry, args.fortify, args.stack_protector):
            print(f"FAIL: {entry['file']}: {fault}")
            failed = True

    if args.program:
        subprocess.run(["hardening-check", "--verbose", args.program], check=False)
        # Its fortify check wants at least one __*_chk call, and every memcpy
        # and memset of this program writes a heap buffer of run-time size,
        # which the compiler cannot check: the documented false alarm. Its
        # control-flow check looks for the IBT and SHSTK property note, which
        # the linker keeps only when every object has it, and the C library's
        # start file crt1.o has none on Debian 12 or 13 (readelf -n); the
        # program's own code has its endbr64 instructions all the same. Both
        # flags are checked on the compilations above. Its stack clash check
        # (Debian 13) looks for the probes of a stack frame over 4 KiB, which
        # this program has none of, and says "unknown" without failing; the
        # flag is checked above too. Its branch protection check (Debian 13)
        # looks for AArch64's BTI and PAC note on every architecture, so it
        # can only pass on AArch64.
        skips = ["--nofortify", "--nocfprotection"]
        usage = subprocess.run(["hardening-check", "--help"], capture_output=True, text=True,
                               check=False)
        if "nobranchprotection" in usage.stdout + usage.stderr and \
                platform.machine() not in ("aarch64", "arm64"):
            skips.append("--nobranchprotection")
        if subprocess.run(["hardening-check", "--quiet", *skips, args.program],
                          check=False).returncode != 0:
            print(f"FAIL: hardening-check rejects {args.program}")
            failed = True
    if failed:
        sys.exit(1)
    print(f"hardened: {len(entries)} units with stack protector, stack clash and control-flow "
          f"protection, PIE and _FORTIFY_SOURCE={args.fortify} where optimised"
          + (", and the program linked with PIE, full RELRO and immediate binding"
             if args.program else ""))


if __name__ == "__main__":
    main()
