# SPDX-License-Identifier: MIT
"""Where converters come from and how long they live: a program in the start
directory is never run, and a converter at work ends with the shell however
the shell ends (SIGTERM, SIGHUP, a closed terminal, SIGKILL), leaving no
target and no work file behind; a file copied out of a disk image for it
goes too.
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, text_at  # noqa: E402
from test_convert import BIVT_INI, active_is, sample_awp  # noqa: E402

SLOW = os.path.join(BUILD, "bivert_slowconv")


def make_tree(converters):
    tree = fixtures.Tree()
    tree.file("START/bivt.ini", BIVT_INI)
    tree.file("APPLE/letter.awp", sample_awp())
    tree.file("DOS/memo.txt", b"A memo.\r\n")
    tree.program = fixtures.copy_of_bivert(tree.path("BIN"), converters)
    tree.restamp_dirs()
    return tree


class ConverterLife(unittest.TestCase):
    def start(self, tree, env=None):
        self.tree = tree
        self.addCleanup(tree.remove)
        self.t = fixtures.bivert_term(tree, "START", env=env)
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, "memo     txt", program=tree.program)
        t = self.t
        t.send_keys("Tab")
        t.wait_until(lambda: active_is(t, 0), what="the left panel active")
        t.send_keys("Down")
        t.wait_until(lambda: text_at(t, 2, 22, 12) == "letter   awp", what="letter.awp current")
        t.send_keys("F5")
        t.wait_for('Convert "letter.awp" to', row=9)
        t.send_keys("Enter")

    def test_a_program_in_the_start_directory_is_never_run(self):
        tree = make_tree({})  # no converter beside the copy
        marker = tree.path("ran")
        tree.file("START/awp2txt", "#!/bin/sh\ntouch '%s'\n" % marker)
        os.chmod(tree.path("START/awp2txt"), 0o755)
        # PATH holds the shell the terminal runs and nothing else, so no
        # converter installed on this machine is found either.
        os.makedirs(tree.path("TOOLS"))
        os.symlink("/bin/sh", tree.path("TOOLS/sh"))
        self.start(tree, env={"PATH": tree.path("TOOLS")})
        self.t.wait_for("Can't convert")
        self.assertFalse(os.path.exists(marker))
        self.assertEqual(sorted(os.listdir(tree.path("DOS"))), ["memo.txt"])

    def test_the_converter_ends_with_the_shell(self):
        ends = {
            "SIGTERM": lambda t, pid: os.kill(pid, signal.SIGTERM),
            "SIGHUP": lambda t, pid: os.kill(pid, signal.SIGHUP),
            "closed terminal": lambda t, pid: t.kill(),
            "SIGKILL": lambda t, pid: os.kill(pid, signal.SIGKILL),
        }
        for how, end in ends.items():
            with self.subTest(how):
                self.start(make_tree({"awp2txt": SLOW}))
                t = self.t
                t.wait_for("Converting")
                bivert = t.program_pid("bivert")
                converter = t.wait_until(lambda: fixtures.child_pid(bivert, "awp2txt"),
                                         what="the converter running")
                end(t, bivert)
                # polled without the pane, which a closed terminal takes away
                end_by = time.monotonic() + 3
                while fixtures.running(converter) and time.monotonic() < end_by:
                    time.sleep(0.05)
                self.assertFalse(fixtures.running(converter), "the converter gone")
                self.assertEqual(os.listdir(self.tree.path("DOS")), ["memo.txt"],
                                 "no target, no work file")
                if how in ("SIGTERM", "SIGHUP"):
                    t.wait_until(lambda: fixtures.prompt_is_back(t), what="the prompt")
                t.kill()
                self.tree.remove()

    def test_a_stopped_converter_ends_with_the_shell(self):
        # A stopped process acts on no signal but SIGKILL and SIGCONT: the
        # shell must wake it for its SIGTERM, or kill it after the grace time.
        self.start(make_tree({"awp2txt": SLOW}))
        t = self.t
        t.wait_for("Converting")
        bivert = t.program_pid("bivert")
        converter = t.wait_until(lambda: fixtures.child_pid(bivert, "awp2txt"),
                                 what="the converter running")
        os.kill(converter, signal.SIGSTOP)
        t.kill()  # the pane closed
        end_by = time.monotonic() + 20  # the grace time, and room for a busy machine (polled)
        while fixtures.running(converter) and time.monotonic() < end_by:
            time.sleep(0.05)
        self.assertFalse(fixtures.running(converter), "the stopped converter gone")
        self.assertEqual(os.listdir(self.tree.path("DOS")), ["memo.txt"],
                         "no target, no work file")

    def test_a_copy_out_of_a_disk_image_ends_with_the_shell(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name):
                tree = make_tree({"awp2txt": SLOW})
                image = tree.path("apple.po")
                subprocess.run([os.path.join(BUILD, "mkimage"), image, "280", "APPLE",
                                "letter.awp"], cwd=tree.path("APPLE"), check=True)
                tree.file("START/bivt.ini",
                          BIVT_INI.replace(b"2\r\n2\r\nC:\\APPLE", b"0\r\n2\r\nA:\\"))
                tree.dir("tmp")
                self.start(tree, env={"TMPDIR": tree.path("tmp"),
                                      "BIVERT_DRIVES": "A=%s;C=%s" % (image, tree.root)})
                t = self.t
                t.wait_for("Converting")
                bivert = t.program_pid("bivert")
                t.wait_until(lambda: fixtures.child_pid(bivert, "awp2txt"), what="the converter")
                self.assertNotEqual(os.listdir(tree.path("tmp")), [])  # the private copy
                os.kill(bivert, sig)
                t.wait_until(lambda: fixtures.prompt_is_back(t), what="the prompt")
                self.assertEqual(os.listdir(tree.path("tmp")), [], "the private copy gone")
                self.assertEqual(os.listdir(tree.path("DOS")), ["memo.txt"])
                t.kill()
                tree.remove()


if __name__ == "__main__":
    fixtures.main()
