#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# compare_peer.sh - bivert beside the peer two-panel shell (Debian's mc),
# measured with a benchmark harness that is not part of this tree, in the
# same pty, the same clean environment and the same fixtures, and printed
# side by side.
#
# What it needs from outside the tree:
#   - the harness folder, named by SHARED: run_peer.sh, suite.py,
#     ptybench.py and make_fixture.sh (it makes the small, big10k and
#     big100k fixtures);
#   - mc on PATH (Debian's mc package), python3, and a C++ compiler for
#     bench/startup_cpu.cpp;
#   - a built bivert (make build).
#
#   1. run_peer.sh on the small fixture: start-up, 20 Down keys, quit, and
#      start-and-quit, REPS times each, interleaved.
#   2. run_peer.sh on big10k and big100k.  bivert lists at most 112 entries
#      a panel and says so in a notice for each panel, so its start-up script
#      there dismisses both notices before the screen counts as complete.
#   3. ptybench by hand, REPS times each: 20 Down keys (small, big10k) and
#      5 PgDn keys (big10k) with a 5 ms burst gap, so that the key's own
#      write is told apart from the running line, which moves every ~165 ms;
#      and 10 s of idling after start-up (small), for the CPU and the bytes
#      the idle program uses.
#   4. A table of the figures, both programs side by side, with the ratio
#      bivert / mc where a goal is one.
#   4b. Each program's own start-up CPU on the small fixture without the
#      harness's cost in it (bench/startup_cpu.cpp, built into OUT: a C++
#      pty driver whose child only execs), beside the harness figure, and
#      the floor of it: the same output in the same chunks at the same
#      moments written by a process that does nothing else.
#   5. bivert alone at a million entries (bench/make_big_fixtures.sh makes
#      big1m, named as the shared fixtures are, and bad1m, 255-byte and
#      invalid UTF-8 names): start-up CPU and peak memory beside the CPU
#      of listing the names alone (ls -f), the panel read's CPU per entry
#      at 10k, 100k and 1M, and what one Down writes with the running line
#      stopped and running (bench/key_bursts.py).  SKIP_1M=1 leaves this out.
#
# usage:  bash bench/compare_peer.sh            (from anywhere)
# env:    OUT      results (default /tmp/bench-both)
#         REPS     repetitions (default 3)
#         FIXROOT  fixtures (default /tmp/bench-fixtures, made if missing)
#         BIVERT   the program measured (default <checkout>/build/bivert)
#         SHARED   the harness folder (required; see above)
#         SKIP_SUITE=1  only steps 3 and 4 (reuses step 1-2 results in OUT)
set -euo pipefail
CHECKOUT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SHARED=${SHARED:-}
OUT=${OUT:-/tmp/bench-both}
REPS=${REPS:-3}
FIXROOT=${FIXROOT:-/tmp/bench-fixtures}
BIVERT=${BIVERT:-$CHECKOUT/build/bivert}
export OUT REPS FIXROOT BIVERT SHARED

[ -x "$BIVERT" ] || { echo "compare_peer.sh: $BIVERT is not built" >&2; exit 2; }
if [ -z "$SHARED" ]; then
    echo "compare_peer.sh: set SHARED to the benchmark harness folder (run_peer.sh, suite.py, ptybench.py, make_fixture.sh)" >&2
    exit 2
fi
for f in run_peer.sh suite.py ptybench.py make_fixture.sh; do
    [ -f "$SHARED/$f" ] || { echo "compare_peer.sh: $SHARED/$f is missing" >&2; exit 2; }
done
for tool in mc python3; do
    command -v "$tool" >/dev/null || { echo "compare_peer.sh: $tool is not installed" >&2; exit 2; }
done
mkdir -p "$OUT"

# bivert's scripts: Esc cuts the greeting; on the big fixtures the two
# "Too many entries" notices (left panel, then right) are answered with Enter.
# The second notice is drawn over the same cells as the first, so nothing of
# it reaches the terminal to wait for: its Enter is typed ahead.
BIG_START='output Esc expect:entries Enter Enter quiet'
BIG_STARTQUIT="$BIG_START F10 quiet Enter output Esc exit"

if [ "${SKIP_SUITE:-0}" != 1 ]; then
    rm -rf "$OUT/suite-small" "$OUT/suite-big"
    TARGETS=mc,bivert BIVERT_CHECKOUT=$CHECKOUT OUT=$OUT/suite-small \
        bash "$SHARED/run_peer.sh" --fixture small --set "bivert.command=$BIVERT"
    TARGETS=mc,bivert BIVERT_CHECKOUT=$CHECKOUT OUT=$OUT/suite-big \
        bash "$SHARED/run_peer.sh" --fixture big10k --fixture big100k \
        --set "bivert.command=$BIVERT" \
        --set "bivert.startup=$BIG_START" --set "bivert.startquit=$BIG_STARTQUIT"
else
    "$SHARED/make_fixture.sh" "$FIXROOT"
fi

# The start-up driver, static where the tools allow (its replaying child
# must cost no more than a process must).
STARTUP_CPU=$OUT/startup_cpu
${CXX:-c++} -std=c++20 -O2 -static -o "$STARTUP_CPU" "$CHECKOUT/bench/startup_cpu.cpp" 2>/dev/null ||
    ${CXX:-c++} -std=c++20 -O2 -o "$STARTUP_CPU" "$CHECKOUT/bench/startup_cpu.cpp" -lutil
export STARTUP_CPU

BENCH_DIR=$CHECKOUT/bench exec python3 - "$BIG_START" <<'PY'
import glob, json, os, re, shutil, statistics, subprocess, sys, tempfile

OUT, REPS, FIXROOT = os.environ["OUT"], int(os.environ["REPS"]), os.environ["FIXROOT"]
BIVERT, SHARED = os.environ["BIVERT"], os.environ["SHARED"]
BIG_START = sys.argv[1]
PTYBENCH = os.path.join(SHARED, "ptybench.py")
DIRECT = os.path.join(OUT, "direct")
os.makedirs(DIRECT, exist_ok=True)

TARGETS = {
    "mc": {"command": ["mc", "--nosubshell", "--nomouse", "--no-x11"], "env": [],
           "startup": {"small": "output quiet", "big10k": "output quiet"},
           "quit": "F10 exit"},
    "bivert": {"command": [BIVERT], "env": ["BIVERT_DRIVES=C=/"],
               "startup": {"small": "output Esc quiet", "big10k": BIG_START},
               "quit": "F10 quiet Enter output Esc exit"},
}


def clean_env(target, home):
    for sub in ("home/.config", "home/.local/share", "home/.cache", "home/.local/state", "tmp"):
        os.makedirs(os.path.join(home, sub))
    return ["HOME=%s/home" % home, "XDG_CONFIG_HOME=%s/home/.config" % home,
            "XDG_DATA_HOME=%s/home/.local/share" % home, "XDG_CACHE_HOME=%s/home/.cache" % home,
            "XDG_STATE_HOME=%s/home/.local/state" % home, "TMPDIR=%s/tmp" % home,
            "LANG=C.UTF-8", "TZ=UTC", "SHELL=/bin/sh", "PATH=/usr/local/bin:/usr/bin:/bin"] + TARGETS[target]["env"]


def ptybench(target, fixture, key, repeat, observe_ms, label):
    """One run, with a fresh HOME as the suite gives every run."""
    t = TARGETS[target]
    home = tempfile.mkdtemp(prefix="cmp-%s-" % target)
    try:
        env = clean_env(target, home)
        argv = [sys.executable, PTYBENCH, "--cwd", os.path.join(FIXROOT, fixture), "--clean-env",
                "--term", "xterm-256color", "--quiet-ms", "100", "--burst-gap-ms", "5",
                "--startup", t["startup"][fixture], "--quit", t["quit"],
                "--key", key, "--repeat", str(repeat), "--observe-ms", str(observe_ms),
                "--label", label]
        for e in env:
            argv += ["--env", e]
        p = subprocess.run(argv + ["--"] + t["command"], capture_output=True, timeout=300)
        res = json.loads(p.stdout.decode())
        res["rc"] = p.returncode
        with open(os.path.join(DIRECT, label + ".json"), "w") as f:
            json.dump(res, f, indent=1)
        print("%-32s rc=%d" % (label, p.returncode), file=sys.stderr)
        return res
    finally:
        shutil.rmtree(home, ignore_errors=True)


runs = {}
for rep in range(1, REPS + 1):
    for target in ("mc", "bivert"):
        for fixture in ("small", "big10k"):
            runs.setdefault((target, "down", fixture), []).append(
                ptybench(target, fixture, "Down", 20, 1000, "%s-down-%s-%d" % (target, fixture, rep)))
        runs.setdefault((target, "pgdn", "big10k"), []).append(
            ptybench(target, "big10k", "PgDn", 5, 1000, "%s-pgdn-big10k-%d" % (target, rep)))
        runs.setdefault((target, "idle", "small"), []).append(
            ptybench(target, "small", "Down", 0, 10000, "%s-idle-small-%d" % (target, rep)))


def own_startup(target, runs=15):
    """startup_cpu on the small fixture, in the environment ptybench gives:
    the program's own CPU to the settled screen and to its first output,
    and the floor (its output written alone), each as (median, min, max)."""
    home = tempfile.mkdtemp(prefix="cmp-own-%s-" % target)
    try:
        env = dict(e.split("=", 1) for e in clean_env(target, home))
        env["TERM"] = "xterm-256color"
        esc = ["--esc"] if "Esc" in TARGETS[target]["startup"]["small"] else []
        p = subprocess.run([os.environ["STARTUP_CPU"], "-n", str(runs), "-q", "100", "--floor"] + esc +
                           ["--"] + TARGETS[target]["command"], cwd=os.path.join(FIXROOT, "small"),
                           env=env, capture_output=True, text=True, timeout=300)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    with open(os.path.join(DIRECT, "own-startup-%s.txt" % target), "w") as f:
        f.write(p.stdout + p.stderr)
    figures = [tuple(float(x) for x in m) for m in
               re.findall(r"CPU ([0-9.]+) \[([0-9.]+)-([0-9.]+)\] ms", p.stdout)]
    firsts = [tuple(float(x) for x in m) for m in
              re.findall(r"first output ([0-9.]+) \[([0-9.]+)-([0-9.]+)\] ms", p.stdout)]
    if len(figures) < 2 or not firsts:
        print("startup_cpu %s failed: %s" % (target, p.stderr.strip()), file=sys.stderr)
        return None
    return {"settled": figures[0], "first": firsts[0], "floor": figures[1]}


own = {t: own_startup(t) for t in ("mc", "bivert")}


def own_cell(target, what):
    f = own[target] and own[target][what]
    if not f:
        return "n/a"
    return "%.1f [%.1f-%.1f]" % f if f[1] != f[2] else "%.1f" % f[0]


def med(vals):
    vals = [v for v in vals if v is not None]
    return statistics.median(vals) if vals else None


def span(vals, nd=0):
    vals = [v for v in vals if v is not None]
    if not vals:
        return "n/a"
    f = (lambda x: "%.*f" % (nd, x))
    m = f(statistics.median(vals))
    return m if min(vals) == max(vals) else "%s [%s-%s]" % (m, f(min(vals)), f(max(vals)))


def suite_runs(sub):
    files = sorted(glob.glob(os.path.join(OUT, sub, "*.json")))
    return json.load(open(files[-1]))["runs"] if files else []


suite = suite_runs("suite-small") + suite_runs("suite-big")


def from_suite(target, fixture, kind, *path):
    vals = []
    for r in suite:
        if r["target"] == target and r["fixture"] == fixture and r["kind"] == kind:
            d = r["result"]
            for p in path:
                d = d.get(p) if isinstance(d, dict) else None
            vals.append(d)
    return vals


def per_key(target, what, fixture):
    return [[k["burst_bytes"] for k in r["keys"]["per_key"]] for r in runs[(target, what, fixture)]]


def in_page(target, fixture):
    # the keys before the first one that scrolls: the median over them, per run
    return [med(keys[:scroll_index(keys)]) for keys in per_key(target, "down", fixture)]


def scroll_index(keys):
    """The first Down that scrolls: the first key that writes more than twice
    the median of the keys before it."""
    for i in range(3, len(keys)):
        if keys[i] > 2 * med(keys[:i]):
            return i
    return len(keys)


rows = []
for fixture in ("small", "big10k", "big100k"):
    for label, path, nd in (("start-up to settled screen, ms", ("startup", "settled_ms"), 1),
                            ("start-up CPU, ms (schedstat)", ("startup", "sched_cpu_ms"), 1),
                            ("bytes written at start-up", ("startup", "bytes"), 0)):
        rows.append(("%s: %s" % (fixture, label),
                     [span(from_suite(t, fixture, "main", *path), nd) for t in ("mc", "bivert")]))
        if fixture == "small" and path[1] == "sched_cpu_ms":
            rows.append(("small: own start-up CPU, ms (startup_cpu, 15 runs)",
                         [own_cell(t, "settled") for t in ("mc", "bivert")]))
            rows.append(("small: own CPU to the first output, ms",
                         [own_cell(t, "first") for t in ("mc", "bivert")]))
            rows.append(("small: its output written alone (the floor), ms",
                         [own_cell(t, "floor") for t in ("mc", "bivert")]))
            harness = [med(from_suite(t, "small", "main", "startup", "sched_cpu_ms")) for t in ("mc", "bivert")]
            rows.append(("small: harness figure minus own, ms",
                         ["%.1f" % (h - own[t]["settled"][0]) if h is not None and own[t] else "n/a"
                          for h, t in zip(harness, ("mc", "bivert"))]))
    rows.append(("%s: start-and-quit wall, ms" % fixture,
                 [span(from_suite(t, fixture, "startquit", "end", "wall_ms"), 1) for t in ("mc", "bivert")]))
    rows.append(("%s: start-and-quit CPU, ms (rusage)" % fixture,
                 [span(from_suite(t, fixture, "startquit", "end", "rusage_cpu_ms"), 1) for t in ("mc", "bivert")]))
for fixture in ("small", "big10k"):
    rows.append(("%s: Down within a page, bytes (median of keys)" % fixture,
                 [span(in_page(t, fixture)) for t in ("mc", "bivert")]))
    cells = []
    for t in ("mc", "bivert"):
        ks = per_key(t, "down", fixture)
        idx = [scroll_index(k) for k in ks]
        cells.append("%s (Down no. %s)" % (span([k[i] if i < len(k) else None for k, i in zip(ks, idx)]),
                                           "/".join(sorted({str(i + 1) for i in idx}))))
    rows.append(("%s: Down that scrolls, bytes" % fixture, cells))
    rows.append(("%s: Down, key to end of its write, ms (median)" % fixture,
                 [span([r["keys"]["burst_ms"]["median"] for r in runs[(t, "down", fixture)]], 2)
                  for t in ("mc", "bivert")]))
rows.append(("big10k: PgDn, bytes (median of 5 keys)",
             [span([r["keys"]["burst_bytes"]["median"] for r in runs[(t, "pgdn", "big10k")]])
              for t in ("mc", "bivert")]))
rows.append(("small: idle 10 s, CPU ms (schedstat)",
             [span([r["end"]["sched_cpu_ms"] - r["startup"]["sched_cpu_ms"] for r in runs[(t, "idle", "small")]], 1)
              for t in ("mc", "bivert")]))
rows.append(("small: idle 10 s, CPU % of one core",
             [span([(r["end"]["sched_cpu_ms"] - r["startup"]["sched_cpu_ms"]) / 100.0
                    for r in runs[(t, "idle", "small")]], 3) for t in ("mc", "bivert")]))
rows.append(("small: idle 10 s, bytes written",
             [span([r["startup"]["late_bytes"] for r in runs[(t, "idle", "small")]]) for t in ("mc", "bivert")]))
rows.append(("small: peak RSS, KiB",
             [span(from_suite(t, "small", "main", "end", "vmhwm_kb")) for t in ("mc", "bivert")]))
rows.append(("big10k: peak RSS, KiB",
             [span(from_suite(t, "big10k", "main", "end", "vmhwm_kb")) for t in ("mc", "bivert")]))
rows.append(("big100k: peak RSS, KiB",
             [span(from_suite(t, "big100k", "main", "end", "vmhwm_kb")) for t in ("mc", "bivert")]))


def ratio_row(label, fixture, kind, *path):
    a, b = med(from_suite("mc", fixture, kind, *path)), med(from_suite("bivert", fixture, kind, *path))
    rows.append(("%s: %s, bivert / mc" % (fixture, label),
                 ["", "%.2f" % (b / a) if a and b is not None else "n/a"]))


ratio_row("start-up CPU", "small", "main", "startup", "sched_cpu_ms")
rows.append(("small: own start-up CPU, bivert / mc",
             ["", "%.2f" % (own["bivert"]["settled"][0] / own["mc"]["settled"][0])
              if own["mc"] and own["bivert"] else "n/a"]))
ratio_row("start-up CPU", "big100k", "main", "startup", "sched_cpu_ms")
ratio_row("peak RSS", "small", "main", "end", "vmhwm_kb")
ratio_row("peak RSS", "big100k", "main", "end", "vmhwm_kb")

width = max(len(r[0]) for r in rows)
print("\n%-*s  %-26s  %s" % (width, "figure (median [min-max] of %d runs)" % REPS, "mc", "bivert"))
for label, (a, b) in rows:
    print("%-*s  %-26s  %s" % (width, label, a, b))
print("\nper-key write sizes, bytes (first run):")
for t in ("mc", "bivert"):
    for fixture in ("small", "big10k"):
        print("  %-6s Down %-7s %s" % (t, fixture, per_key(t, "down", fixture)[0]))
    print("  %-6s PgDn big10k  %s" % (t, per_key(t, "pgdn", "big10k")[0]))
print("\nsuite tables: %s/suite-small/*.md, %s/suite-big/*.md; ptybench runs: %s/*.json" % (OUT, OUT, DIRECT))

if os.environ.get("SKIP_1M") == "1":
    sys.exit(0)
HERE = os.environ["BENCH_DIR"]
subprocess.run(["bash", os.path.join(HERE, "make_big_fixtures.sh"), FIXROOT], check=True,
               env=dict(os.environ, SHARED=SHARED))


def names_alone(fixture):
    # CPU of listing the names and nothing more: ls unsorted, no stat.
    import resource
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["ls", "-f", "-1", os.path.join(FIXROOT, fixture)], stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000.0 * (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)


def bivert_start(fixture, label):
    old = TARGETS["bivert"]["startup"].get(fixture)
    TARGETS["bivert"]["startup"][fixture] = BIG_START
    try:
        return ptybench("bivert", fixture, "Down", 0, 0, label)
    finally:
        if old is None:
            del TARGETS["bivert"]["startup"][fixture]


print("\nbivert alone (median [min-max] of %d runs)" % REPS)
starts = {f: [bivert_start(f, "bivert-start-%s-%d" % (f, k)) for k in range(1, REPS + 1)]
          for f in ("big10k", "big100k", "big1m", "bad1m")}
listing = {f: [names_alone(f) for _ in range(REPS)] for f in ("big10k", "big100k", "big1m")}
cpu = {f: [r["startup"]["sched_cpu_ms"] for r in starts[f]] for f in starts}
for f, n in (("big10k", 10000), ("big100k", 100000), ("big1m", 1000000)):
    print("%-8s start-up CPU %s ms (%.2f us an entry); names alone (ls -f) %s ms; ratio %.2f; peak RSS %s KiB"
          % (f, span(cpu[f], 1), 1000.0 * med(cpu[f]) / n, span(listing[f], 1), med(cpu[f]) / med(listing[f]),
             span([r["end"]["vmhwm_kb"] for r in starts[f]])))
bad = starts["bad1m"]
print("bad1m    start-up CPU %s ms, peak RSS %s KiB, exit codes %s, steps that failed %d"
      % (span(cpu["bad1m"], 1), span([r["end"]["vmhwm_kb"] for r in bad]),
         sorted({r["rc"] for r in bad}), sum(1 for r in bad for s in r.get("steps", []) if not s.get("ok"))))
print()
subprocess.run([sys.executable, os.path.join(HERE, "key_bursts.py"), BIVERT, os.path.join(FIXROOT, "small")])
PY
