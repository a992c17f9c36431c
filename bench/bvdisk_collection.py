#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""bvdisk export over a generated collection, beside its floor, and bvdisk
ls / get -R of a real ShrinkIt archive beside nulib2.

The collection (made here from the test data): IMAGES disk images, half
ProDOS 800K volumes holding the AppleWorks samples and half DOS 3.3 disks
with their text files, and ARCHIVES ShrinkIt archives of AppleWorks files,
a few thousand data files in all. Timed: `bvdisk export -j 1` and `-j N`
(N = the machine's cores, and 8), and the floor: the same converters run
directly on the same files already extracted (`bvdisk get -R`), one
`xargs -P` per converter. Peak memory is bvdisk's own (its converters are
separate processes). The machine's load is printed with the figures, since
other work on it changes them. Every target is flushed to the disk, by
bvdisk and by the converters alike, so on a disk other programs share the
flushes set the pace: TMPDIR=/dev/shm shows the speed-up of the work
itself.
Usage: [TMPDIR=DIR] bench/bvdisk_collection.py BUILD_DIR [IMAGES [ARCHIVES]]"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")
CONVERTERS = {".AWP": ("awp2txt", ".txt"), ".ADB": ("adb2dbf", ".dbf"),
              ".ASP": ("asp2wk1", ".wk1"), ".GWP": ("gwp2txt", ".txt")}


def run(argv, **kw):
    return subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **kw)


def make_collection(build, root, images, archives):
    bvdisk = os.path.join(build, "bvdisk")
    seed = os.path.join(root, "seed")
    os.makedirs(seed)
    prodos = os.path.join(seed, "aw.po")
    run([bvdisk, "new", "prodos", "800K", prodos])
    run([bvdisk, "mkdir", prodos + ":LETTERS"])
    samples = [os.path.join(DATA, "appleworks", n) for n in
               ("aw30test.awp", "aw51test.awp", "presidnt.adb", "mathquiz.asp")]
    run([bvdisk, "put", prodos] + samples)
    copies = []
    for i, s in enumerate(samples):
        c = os.path.join(seed, "copy%d%s" % (i, os.path.splitext(s)[1]))
        shutil.copy(s, c)
        copies.append(c)
    run([bvdisk, "put", prodos + ":LETTERS"] + copies)
    dos = os.path.join(DATA, "images", "simple-sparse.do")
    archive = os.path.join(DATA, "archives", "aw-lzw2.shk")
    for i in range(images):
        d = os.path.join(root, "collection", "box%02d" % (i // 50))
        os.makedirs(d, exist_ok=True)
        shutil.copy(prodos if i % 2 == 0 else dos, os.path.join(
            d, "disk%03d%s" % (i, ".po" if i % 2 == 0 else ".do")))
    for i in range(archives):
        d = os.path.join(root, "collection", "bbs")
        os.makedirs(d, exist_ok=True)
        shutil.copy(archive, os.path.join(d, "upload%03d.shk" % i))
    shutil.rmtree(seed)
    return os.path.join(root, "collection")


def timed(argv, env=None):
    """Wall seconds and the peak resident memory (KB) of the program itself."""
    start = time.perf_counter()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    del before
    return time.perf_counter() - start, usage.ru_maxrss, p.returncode


def floor(build, extracted, out, jobs):
    """Every extracted data file converted directly, one xargs -P per converter."""
    lists = {}
    for top, _, files in os.walk(extracted):
        for name in files:
            ext = os.path.splitext(name)[1].upper()
            if ext in CONVERTERS:
                src = os.path.join(top, name)
                dst = os.path.join(out, os.path.relpath(src, extracted))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                lists.setdefault(ext, []).append((src, os.path.splitext(dst)[0] +
                                                  CONVERTERS[ext][1]))
    count = sum(len(v) for v in lists.values())
    start = time.perf_counter()
    for ext, pairs in lists.items():
        args = b"".join(s.encode() + b"\0" + d.encode() + b"\0" for s, d in pairs)
        subprocess.run(["xargs", "-0", "-n", "2", "-P", str(jobs),
                        os.path.join(build, CONVERTERS[ext][0])], input=args, check=True,
                       stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, count


def best_of(n, f):
    return min((f() for _ in range(n)), key=lambda r: r[0])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    images = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    archives = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    bvdisk = os.path.join(build, "bvdisk")
    cores = os.cpu_count() or 1
    work = tempfile.mkdtemp(prefix="bvdisk-bench-")
    try:
        collection = make_collection(build, work, images, archives)
        extracted = os.path.join(work, "extracted")
        for top, _, files in os.walk(collection):
            for name in files:
                run([bvdisk, "get", "-R", os.path.join(top, name),
                     os.path.join(extracted, os.path.relpath(top, collection), name)])
        print("collection: %d images, %d ShrinkIt archives; load average %s" %
              (images, archives, " ".join("%.1f" % x for x in os.getloadavg())))
        figures = {}
        for jobs in sorted({1, 8, cores}):
            n = [0]

            def one_export():
                n[0] += 1
                out = os.path.join(work, "out-%d-%d" % (jobs, n[0]))
                t, rss, status = timed([bvdisk, "export", "-q", "-j", str(jobs), collection,
                                        "-o", out])
                shutil.rmtree(out)
                return t, rss, status

            def one_floor():
                n[0] += 1
                out = os.path.join(work, "floor-%d-%d" % (jobs, n[0]))
                r = floor(build, extracted, out, jobs)
                shutil.rmtree(out)
                return r
            t, rss, status = best_of(3, one_export)
            ft, files = best_of(3, one_floor)
            figures[jobs] = t
            print("-j %-2d  bvdisk export %6.2f s (%5.0f files/s, peak %5.1f MB, status %d)   "
                  "floor (xargs -P %d) %6.2f s   ratio %.2f" %
                  (jobs, t, files / t, rss / 1024.0, status, jobs, ft, t / ft))
        print("files converted: %d; speed-up -j1 -> -j8 %.1f, -j1 -> -j%d %.1f" %
              (files, figures[1] / figures[8], cores, figures[1] / figures[cores]))

        # a real ShrinkIt archive, made by nulib2 from the samples volume's files
        if shutil.which("nulib2"):
            tree = os.path.join(work, "samples")
            run([bvdisk, "get", "-R", os.path.join(DATA, "images", "samples-800k.po.gz"), tree])
            shk = os.path.join(work, "samples.shk")
            run(["nulib2", "-ar", shk, "."], cwd=tree)
            size = os.path.getsize(shk)
            listing = subprocess.run(["nulib2", "-t", shk], capture_output=True, text=True)
            print("ShrinkIt archive: %d records, %d bytes" % (len(listing.stdout.splitlines()),
                                                              size))
            reps = 50

            def rep(argv, cwd=None):
                best = None
                for _ in range(5):
                    start = time.perf_counter()
                    for _ in range(reps):
                        if cwd:
                            shutil.rmtree(cwd, ignore_errors=True)
                            os.makedirs(cwd)
                        subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
                    t = (time.perf_counter() - start) / reps
                    best = t if best is None else min(best, t)
                return best * 1000
            x = os.path.join(work, "x")
            print("ls:  bvdisk ls -lR %.2f ms   nulib2 -v %.2f ms" %
                  (rep([bvdisk, "ls", "-lR", shk]), rep(["nulib2", "-v", shk])))
            print("get: bvdisk get -R %.2f ms   nulib2 -x %.2f ms" %
                  (rep([bvdisk, "get", "-R", shk, "."], cwd=x), rep(["nulib2", "-x", shk], cwd=x)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
