# SPDX-License-Identifier: MIT
"""bvdisk export on a terminal draws one status line, redrawn in place and
cleared before the summary; with no terminal it prints the summary alone."""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(os.environ.get(
    "BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build")))
SOURCE = os.path.abspath(os.environ.get(
    "BIVERT_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")))
BVDISK = os.path.join(BUILD, "bvdisk")


class Progress(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bvdisk-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.collection = os.path.join(self.dir, "collection")
        for i in range(10):
            d = os.path.join(self.collection, "set%d" % i)
            os.makedirs(d)
            for rel in ("images/samples-800k.po.gz", "archives/aw-lzw2.shk"):
                shutil.copy(os.path.join(SOURCE, "tests", "data", rel), d)

    def run_on_pty(self, out):
        """Runs an export with standard error on a terminal: what the
        terminal got, what standard output got, the exit status."""
        master, slave = pty.openpty()
        p = subprocess.Popen([BVDISK, "export", self.collection, "-o", out, "-j", "2"],
                             stdout=subprocess.PIPE, stderr=slave, stdin=subprocess.DEVNULL)
        os.close(slave)
        screen = b""
        deadline = time.time() + 120
        while time.time() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the other end closed
                    break
                if not chunk:
                    break
                screen += chunk
            elif p.poll() is not None:
                break
        stdout = p.communicate(timeout=60)[0]
        os.close(master)
        return screen.decode(), stdout.decode(), p.returncode

    def test_a_status_line_on_a_terminal(self):
        screen, stdout, status = self.run_on_pty(os.path.join(self.dir, "out"))
        self.assertEqual(status, 0, screen)
        # drawn at the start of the line, with the figures, the rest of it cleared
        self.assertRegex(screen, r"\r\d+/\d+\+? files, \d+ containers, [\d.]+ [KM]B, \d+ files/s, "
                                 r"(--:--|\d+:\d\d) left\x1b\[K")
        # and cleared at the end, before the summary comes on standard output
        self.assertTrue(screen.endswith("\r\x1b[K"), repr(screen[-80:]))
        self.assertNotIn("\n", screen)
        self.assertTrue(stdout.startswith("kind "), stdout)

    def test_nothing_but_the_summary_without_a_terminal(self):
        r = subprocess.run([BVDISK, "export", self.collection, "-o",
                            os.path.join(self.dir, "out")], capture_output=True, text=True,
                           timeout=120)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0].split()[0], "kind")
        self.assertEqual(lines[-1].split()[0], "all")
        # and -q not even that
        r = subprocess.run([BVDISK, "export", self.collection, "-q", "-o",
                            os.path.join(self.dir, "out2")], capture_output=True, text=True,
                           timeout=120)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))


if __name__ == "__main__":
    unittest.main()
