# SPDX-License-Identifier: MIT
"""What the differential runs of the converters share (converters_differential.py,
db_sheet_differential.py): their command line, one input run by the two builds
and compared, and the runs made six at a time with their differences printed."""
import concurrent.futures
import os
import random
import shutil
import sys
import tempfile


def arguments(usage):
    """(old build, new build, count, random generator, fixture files) from the
    command line OLD_BUILD NEW_BUILD [COUNT [SEED]] [-- FIXTURE...]."""
    args = sys.argv[1:]
    fixtures = []
    if "--" in args:
        fixtures = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if len(args) < 2:
        sys.exit(usage)
    count = int(args[2]) if len(args) > 2 else 2000
    rng = random.Random(int(args[3]) if len(args) > 3 else 1)
    return os.path.abspath(args[0]), os.path.abspath(args[1]), count, rng, fixtures


def compare(job, run, prefix):
    """None when both builds' `program` did the same with `data`, else a line
    saying how they differ (the input kept in the temporary folder)."""
    old, new, index, name, data, program = job
    work = tempfile.mkdtemp(prefix=prefix + ".")
    try:
        source = os.path.join(work, "in")
        with open(source, "wb") as f:
            f.write(data)
        a = run(os.path.join(old, program), source, work)
        b = run(os.path.join(new, program), source, work)
        if a != b:
            keep = os.path.join(tempfile.gettempdir(), "%s-%s-%d" % (prefix, program, index))
            with open(keep, "wb") as f:
                f.write(data)
            return "%s on %s (%d bytes, kept as %s): exit %d/%d, stderr %r/%r, output %s" % (
                program, name, len(data), keep, a[0], b[0], a[2][:200], b[2][:200],
                "same" if a[3] == b[3] else "differs")
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_all(jobs, run, prefix, runs_are="runs"):
    """Compares every job, prints the differences and a count, and exits 1
    when there was any."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        faults = [f for f in pool.map(lambda job: compare(job, run, prefix), jobs) if f]
    for f in faults:
        print(f)
    print("%d %s, %d differences" % (len(jobs), runs_are, len(faults)))
    sys.exit(1 if faults else 0)
