# SPDX-License-Identifier: MIT
"""Shared pieces of the install tests: the build and source trees, the
programs the build made, and checking a manual page renders cleanly."""

import glob
import gzip
import os
import subprocess

BUILD = os.path.abspath(os.environ.get(
    "BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build")))
SOURCE = os.path.abspath(os.environ.get(
    "BIVERT_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")))


def manual_pages():
    """The program names that have a manual page in the tree."""
    return sorted(os.path.basename(p)[:-2] for p in glob.glob(os.path.join(SOURCE, "man", "*.1")))


def tools():
    """The command-line programs beside the shell that are no converters."""
    return ["bvdisk"]


def converters():
    """Every program with a page but the shell and the tools: the converters."""
    return [name for name in manual_pages() if name != "bivert" and name not in tools()]


def man_warnings(page):
    """What man prints on standard error while rendering `page` (a .1 or .1.gz)."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    r = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=env)
    assert r.returncode == 0, "man -l %s failed: %s" % (page, r.stderr)
    assert r.stdout.strip(), "man -l %s printed nothing" % page
    return r.stderr.strip()


def page_text(page):
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt") as f:
        return f.read()
