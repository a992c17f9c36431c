# SPDX-License-Identifier: MIT
"""Shared pieces of the bvdisk tests: the build and source trees, running
bvdisk and the converters, and reading an export's report."""

import json
import os
import shutil
import subprocess
import tempfile

BUILD = os.path.abspath(os.environ.get(
    "BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build")))
SOURCE = os.path.abspath(os.environ.get(
    "BIVERT_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")))
DATA = os.path.join(SOURCE, "tests", "data")
BVDISK = os.path.join(BUILD, "bvdisk")
# the date codes of AppleWorks files convert to this moment, the same on every run
ENV = dict(os.environ, SOURCE_DATE_EPOCH="86400", TZ="UTC", LC_ALL="C.UTF-8")
REPORT = "bvdisk-report.jsonl"


def bvdisk(*args, cwd=None, timeout=120, stdin=None):
    return subprocess.run([BVDISK] + [str(a) for a in args], cwd=cwd, env=ENV,
                          capture_output=True, timeout=timeout, input=stdin)


def converter(name, source, target):
    return subprocess.run([os.path.join(BUILD, name), source, target], env=ENV,
                          capture_output=True, timeout=60)


def report(out):
    with open(os.path.join(out, REPORT), encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def tree(root):
    """{relative path: bytes} of every file under `root` but the report."""
    found = {}
    for top, _, files in os.walk(root):
        for name in files:
            path = os.path.join(top, name)
            rel = os.path.relpath(path, root)
            if rel != REPORT:
                with open(path, "rb") as f:
                    found[rel] = f.read()
    return found


def scratch(test):
    d = tempfile.mkdtemp(prefix="bvdisk-test-")
    test.addCleanup(shutil.rmtree, d, True)
    return d


def copy_data(dest, *rels):
    """Copies tests/data files (keeping their names) into the folder `dest`."""
    os.makedirs(dest, exist_ok=True)
    for rel in rels:
        shutil.copy(os.path.join(DATA, rel), os.path.join(dest, os.path.basename(rel)))
