# SPDX-License-Identifier: MIT
"""A build with nothing changed does nothing: after `make build` a dry run
of the build tree names no compile or link step (a rule that depends on
itself, say, would run again at every `make run`). Run it after a build:
anything edited since is rightly reported as out of date."""

import subprocess
import sys
import os
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_util import BUILD  # noqa: E402

STEP_WORDS = ("Building", "Linking", "Generating")


class Rebuild(unittest.TestCase):
    def test_unchanged_build_runs_no_step(self):
        # -n: make and ninja list what they would run, and run nothing.
        r = subprocess.run(["cmake", "--build", BUILD, "--", "-n"], capture_output=True,
                           text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        steps = [line for line in r.stdout.splitlines() if any(w in line for w in STEP_WORDS)]
        self.assertEqual(steps, [], "an unchanged build would run these steps")


if __name__ == "__main__":
    unittest.main()
