# SPDX-License-Identifier: MIT
"""File commands in a real terminal: make a directory, go in and out of
it, delete it, rename a file, and save the setup for the next start."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import PROMPT, TmuxTerm  # noqa: E402

BUILD = os.environ.get("BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BIVERT = os.path.join(os.path.abspath(BUILD), "bivert")


class FileCommands(unittest.TestCase):
    def setUp(self):
        self.disk = tempfile.mkdtemp(prefix="bivert-e2e-")
        with open(os.path.join(self.disk, "letter.txt"), "w") as f:
            f.write("dear all\n")

    def tearDown(self):
        shutil.rmtree(self.disk, ignore_errors=True)

    def term(self):
        return TmuxTerm(cwd=self.disk, env={"BIVERT_DRIVES": "C=" + self.disk})

    def start(self, t):
        t.run(BIVERT)
        t.wait_for("Hello !")
        t.send_keys("Escape")
        t.wait_for(" C:\\ ", row=2)

    def quit(self, t):
        t.send_keys("F10")
        t.wait_for("Do you want to quit")
        t.send_keys("Enter")
        t.wait_for("Good bye")
        t.send_keys("Escape")

        def back_at_prompt():
            rows = [line for line in t.lines() if line.strip()]
            return not t.alternate_screen() and rows and rows[-1].startswith(PROMPT.strip())
        t.wait_until(back_at_prompt, what="the shell prompt again")

    def test_make_enter_leave_and_delete_a_directory(self):
        with self.term() as t:
            self.start(t)
            t.send_keys("F7")
            t.wait_for("Create the directory")
            t.send_text("docs")
            t.send_keys("Enter")
            t.wait_for("DOCS", row=4, col=42)
            self.assertTrue(os.path.isdir(os.path.join(self.disk, "docs")))

            t.send_keys("Enter")  # the cursor stands on the new directory
            t.wait_for(" C:\\DOCS ", row=2)
            t.wait_for("..", row=4, col=42)

            t.send_keys("Enter")  # on "..": back, with the cursor on DOCS
            t.wait_for(" C:\\ ", row=2)
            t.send_keys("F8")
            t.wait_for("Do you wish to delete the directory")
            t.wait_for('"DOCS"')
            t.send_keys("Enter")
            t.wait_gone("DOCS")
            self.assertFalse(os.path.exists(os.path.join(self.disk, "docs")))
            self.quit(t)

    def test_rename_a_file(self):
        with self.term() as t:
            self.start(t)
            t.wait_for("letter   txt", row=4, col=42)
            t.send_keys("M-F6")
            t.wait_for('Rename "letter.txt" to')
            t.send_text("memo")
            t.send_keys("Enter")
            t.wait_for("memo     txt", row=4, col=42)
            self.assertEqual(sorted(os.listdir(self.disk)), ["memo.txt"])
            self.quit(t)

    def test_drive_bar_and_a_drive_that_is_not_ready(self):
        os.mkdir(os.path.join(self.disk, "keep"))
        missing = os.path.join(self.disk, "no-such-disk")
        env = {"BIVERT_DRIVES": "C=%s;D=%s" % (self.disk, missing)}
        with TmuxTerm(cwd=self.disk, env=env) as t:
            self.start(t)
            t.send_keys("Enter")  # the right panel into KEEP: C:'s directory now
            t.wait_for(" C:\\KEEP ", row=2)
            t.send_keys("M-F1")  # the left panel's drive, from the right panel
            t.wait_for("Choose left drive")
            t.send_text("d")
            t.wait_for("Cannot read disk in drive D:")
            t.send_text("c")
            t.wait_for("C:", row=13, col=42)
            t.send_keys("Enter")
            t.wait_gone("Critical error")
            t.wait_until(lambda: " C:\\KEEP " in t.row(2)[:40], what="the left panel on C:\\KEEP")
            self.assertEqual(t.cell(57, 2).bg, 46)  # the right panel is still the active one
            self.quit(t)

    def test_saved_setup_comes_back_at_the_next_start(self):
        os.mkdir(os.path.join(self.disk, "keep"))
        with self.term() as t:
            self.start(t)
            t.send_keys("Enter")  # into KEEP, the right panel's first entry
            t.wait_for(" C:\\KEEP ", row=2)
            t.send_keys("S-F9")
            t.wait_for("Do you wish to save")
            t.send_keys("Enter")
            t.wait_gone("Do you wish to save")
            t.wait_until(lambda: os.path.exists(os.path.join(self.disk, "bivt.ini")), what="bivt.ini")
            with open(os.path.join(self.disk, "bivt.ini"), "rb") as f:
                lines = f.read().split(b"\r\n")
            self.assertEqual(lines[:4], [b"2", b"2", b"C:\\", b"C:\\KEEP"])
            self.assertEqual(len(lines), 14)  # 13 lines and the end
            self.quit(t)

            # Both panels as saved; the right one is active again.
            t.run(BIVERT)
            t.wait_for("Hello !")
            t.send_keys("Escape")
            t.wait_for(" C:\\KEEP ", row=2)
            self.assertIn(" C:\\ ", t.row(2)[:40])
            self.assertEqual(t.cell(57, 2).bg, 46)  # the active path: cyan
            self.assertNotEqual(t.cell(19, 2).bg, 46)
            self.quit(t)


if __name__ == "__main__":
    unittest.main()
