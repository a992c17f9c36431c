#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every converter beside cat of the same input, in one run: for each size
(10 and 100 MB unless others are given) the inputs are made here, then each
of the 14 converters and `cat SOURCE > FILE` run three times; the best wall
time of each, their ratio, the same for the CPU time (user and system, which
other work on the machine disturbs less) and the converter's peak memory
are printed. A converter makes its target durable before it puts it in
place (flushed to the disk, linked, renamed over the old one), which cat
does not: `dd ... conv=fsync` of the same input shows what flushing alone
costs.
A format that cannot hold the size (an AppleWorks spreadsheet has 999 rows
of 127 cells; a data base written for AppleWorks at most 32,767 records) is
said so instead.
With --before OLD_BUILD the converters of that build run on the same inputs
too, for a change's figures before and after side by side; --only names the
converters to run (comma separated); --runs N takes the best of N runs (3
unless told), for figures steadier against other work on the machine.
Usage: bench/converters_vs_cat.py BUILD_DIR [--before OLD_BUILD] [--only A,B] [--runs N]
       [MEGABYTES...]"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 3

# converter: the kind of input it reads
CONVERTERS = [("awp2txt", "awp"), ("txt2awp", "txt"), ("awp2wp", "awp"), ("gwp2txt", "gwp"),
              ("gwp2wp", "gwp"), ("wp2awp", "wp"), ("txt2gwp", "txt"), ("wp2gwp", "wp"),
              ("asp2wk1", "asp"), ("wk12asp", "wk1"), ("adb2dbf", "adb"), ("adb2dtf", "adb"),
              ("dbf2adb", "dbf"), ("dtf2adb", "dtf")]


def make_inputs(build, megabytes, work):
    paths = {}
    for kind in ("txt", "gwp", "wp"):
        paths[kind] = os.path.join(work, "in." + kind)
        subprocess.run([sys.executable, os.path.join(HERE, "doc_gen.py"), kind, str(megabytes),
                        paths[kind]], check=True)
    paths["awp"] = os.path.join(work, "in.awp")
    subprocess.run([os.path.join(build, "txt2awp"), paths["txt"], paths["awp"]], check=True)
    for kind in ("asp", "wk1"):
        paths[kind] = os.path.join(work, "in." + kind)
        subprocess.run([sys.executable, os.path.join(HERE, "sheet_gen.py"), kind, str(megabytes),
                        paths[kind]], check=True)
    for kind in ("adb", "dbf", "dtf"):
        paths[kind] = os.path.join(work, "in." + kind)
        subprocess.run([sys.executable, os.path.join(HERE, "db_generate.py"), kind,
                        str(megabytes), paths[kind]], check=True)
    return paths


def run(argv, stdout=None):
    """(wall seconds, CPU seconds, exit status, stderr) of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.run(argv, stdout=stdout, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, p.returncode, p.stderr.decode(errors="replace")


def peak_kb(argv, work):
    """The peak resident memory of one more run, as GNU time sees it (a child
    forked from this Python would count Python's pages too)."""
    report = os.path.join(work, "time")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1])


def best(argv, stdout_path=None, fresh=None):
    """The least wall and CPU seconds of RUNS runs, or None and the message
    of a refusal. `fresh`: a file removed before each run, outside its time,
    as cat's output is emptied by this script and not by cat."""
    walls, cpus = [], []
    for _ in range(RUNS):
        if fresh and os.path.lexists(fresh):
            os.unlink(fresh)
        if stdout_path:
            with open(stdout_path, "wb") as out:
                wall, cpu, status, err = run(argv, out)
        else:
            wall, cpu, status, err = run(argv)
        if status != 0:
            return None, err.strip()
        walls.append(wall)
        cpus.append(cpu)
    return (min(walls), max(min(cpus), 0.001)), ""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build, args, old, only = sys.argv[1], sys.argv[2:], None, None
    global RUNS
    while args and args[0] in ("--before", "--only", "--runs") and len(args) > 1:
        if args[0] == "--before":
            old = args[1]
        elif args[0] == "--runs":
            RUNS = max(1, int(args[1]))
        else:
            only = args[1].split(",")
        args = args[2:]
    sizes = [float(a) for a in args] or [10, 100]
    converters = [c for c in CONVERTERS if not only or c[0] in only]
    for program, _ in converters:
        for b in [build] + ([old] if old else []):
            if not os.access(os.path.join(b, program), os.X_OK):
                sys.exit("%s/%s is missing: build first" % (b, program))
    work = tempfile.mkdtemp(prefix="convbench.")
    try:
        for megabytes in sizes:
            paths = make_inputs(build, megabytes, work)
            os.sync()
            print("%g MB inputs (best of %d runs; the converters also flush their target to "
                  "the disk)" % (megabytes, RUNS))
            print("%-8s %-5s %6s %7s %7s %7s %6s %7s %7s %6s %7s" % (
                "program", "input", "MB", "cat s", "fsync s", "conv s", "x cat", "cat cpu",
                "cnv cpu", "x cpu", "peak MB") + ("   old cpu  x cpu peak MB" if old else ""))
            for program, kind in converters:
                source = paths[kind]
                size = os.path.getsize(source) / 1048576
                if size < megabytes / 2:
                    print("%-8s %-5s %6.1f   the format holds no more" % (program, kind, size))
                    continue
                cat, _ = best(["cat", source], os.path.join(work, "copy"))
                flushed, _ = best(["dd", "if=" + source, "of=" + os.path.join(work, "copy"),
                                   "bs=64k", "conv=fsync", "status=none"])
                target = os.path.join(work, "out." + program)
                # Each run makes its target afresh, as a conversion usually
                # does: freeing the last run's pages is not the converter's.
                argv = [os.path.join(build, program), "-f", source, target]
                seconds, err = best(argv, fresh=target)
                if seconds is None:
                    print("%-8s %-5s %6.1f   refused: %s" % (program, kind, size,
                                                            err.split(": ")[-1]))
                    continue
                line = "%-8s %-5s %6.1f %7.3f %7.3f %7.3f %6.1f %7.3f %7.3f %6.1f %7.1f" % (
                    program, kind, size, cat[0], flushed[0], seconds[0], seconds[0] / cat[0],
                    cat[1], seconds[1], seconds[1] / cat[1], peak_kb(argv, work) / 1024)
                if old:
                    old_argv = [os.path.join(old, program)] + argv[1:]
                    before, _ = best(old_argv, fresh=target)
                    line += ("   %7.3f %6.1f %7.1f" % (before[1], before[1] / cat[1],
                                                      peak_kb(old_argv, work) / 1024)
                             if before else "   refused")
                print(line)
            for name in os.listdir(work):
                os.unlink(os.path.join(work, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
