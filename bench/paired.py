#!/usr/bin/env python3
"""Times two commands as whole processes, taking turns (A B A B ...), and prints each one's wall,
user, system and CPU seconds, page faults and peak memory as min, median and max, then the A/B
ratios taken pair by pair (taking turns keeps a ratio sound while the machine's speed drifts).

usage: bench/paired.py [-n RUNS] [--warmup RUNS] --vs "COMMAND B" -- COMMAND A [ARG ...]
       bench/paired.py [-n RUNS] [--warmup RUNS] -- COMMAND [ARG ...]     (one command alone)

The commands' output is thrown away; a command is split as a shell splits words, but run
without one. Peak memory cannot read below this script's own (each child starts as its copy).
Exit status: 0 when every run ended with status 0, else 1."""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(command):
    """One run: wall seconds, the child's rusage (its waited-for children included), its status."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return {
        "wall s": wall,
        "user s": usage.ru_utime,
        "sys s": usage.ru_stime,
        "cpu s": usage.ru_utime + usage.ru_stime,
        "faults": float(usage.ru_minflt + usage.ru_majflt),
        "peak MiB": usage.ru_maxrss / 1024.0,
    }, child.returncode


def row(label, values, digits):
    ordered = sorted(values)
    return f"{label:<18}{ordered[0]:>12.{digits}f}{statistics.median(ordered):>12.{digits}f}{ordered[-1]:>12.{digits}f}"


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1])
    parser.add_argument("-n", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--vs", default=None)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    a = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not a or args.n < 1:
        parser.error("a command to time, and at least one run")
    commands = {"A": a}
    if args.vs is not None:
        commands["B"] = shlex.split(args.vs)

    for _ in range(args.warmup):
        for command in commands.values():
            run_once(command)

    runs = {name: [] for name in commands}
    failed = 0
    for _ in range(args.n):
        for name, command in commands.items():
            figures, status = run_once(command)
            runs[name].append(figures)
            failed += status != 0

    for name, command in commands.items():
        print(f"{name} = {shlex.join(command)}")
    print(f"{'':<18}{'min':>12}{'median':>12}{'max':>12}")
    keys = ("user s", "sys s", "cpu s", "wall s", "faults", "peak MiB")
    for name in commands:
        for key in keys:
            print(row(f"{name} {key}", [r[key] for r in runs[name]], 0 if key == "faults" else 3))
    if "B" in commands:
        for key in ("user s", "cpu s", "wall s", "faults"):
            ratios = [x[key] / y[key] for x, y in zip(runs["A"], runs["B"]) if y[key] > 0]
            if ratios:
                print(row(f"A/B {key.split()[0]}", ratios, 4))
    if failed:
        print(f"{failed} run(s) ended with a status other than 0", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
