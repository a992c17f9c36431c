# SPDX-License-Identifier: MIT
"""The shell in a real terminal: the greeting skipped with Esc, the menu bar
and a pull-down, help opened and cancelled, and the running line moving.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import PROMPT, TmuxTerm  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.environ.get("BIVERT_BUILD", os.path.join(HERE, "..", "..", "build")))
SOURCE = os.path.abspath(os.environ.get("BIVERT_SOURCE", os.path.join(HERE, "..", "..")))
BIVERT = os.path.join(BUILD, "bivert")

BLACK_BG, CYAN_BG = 40, 46


class Shell(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bivert-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        shutil.copytree(os.path.join(SOURCE, "demo"), self.dir, dirs_exist_ok=True)
        self.t = TmuxTerm(cwd=self.dir)
        self.t.start()
        self.addCleanup(self.t.kill)

    def start(self):
        """Starts the shell and skips the greeting with Esc while it types."""
        t = self.t
        t.run("BIVERT_DRIVES='C=%s' %s" % (self.dir, BIVERT))
        t.wait_for(" Hello ! ")
        t.send_keys("Escape")
        t.wait_gone(" Hello ! ")
        t.wait_for("Vantor group", row=24)  # the banner, then the running line
        t.wait_for("MS DOS", row=1)

    def quit(self):
        t = self.t
        t.send_keys("F10")
        t.wait_for("Do you want to quit the Bivert ?")
        t.send_keys("y")
        t.wait_for(" Good bye ")
        t.send_keys("Escape")
        t.wait_for(PROMPT.strip(), row=None, timeout=30)
        t.wait_gone(" Good bye ")

    def bar_bg(self, col):
        return self.t.cell(col, 1).bg

    def test_greeting_skipped_then_quit(self):
        self.start()
        self.assertNotIn(" Let's start ", self.t.text())
        self.quit()

    def test_menu_bar_to_file_and_back(self):
        self.start()
        t = self.t
        t.send_keys("F9")
        t.wait_until(lambda: self.bar_bg(70) == BLACK_BG, what="MS DOS highlighted")
        t.send_keys("Left", "Left")
        t.wait_until(lambda: self.bar_bg(33) == BLACK_BG and self.bar_bg(70) == CYAN_BG,
                     what="File highlighted")
        self.assertNotIn("Convert           F5", t.text(), "cursor keys open nothing")
        t.send_keys("Enter")
        t.wait_for("Convert           F5", row=3)
        t.wait_for("Quit              F10", row=12)
        t.send_keys("Escape")
        t.wait_gone("Convert           F5")
        self.assertEqual(self.bar_bg(33), BLACK_BG, "back on the bar")
        t.send_keys("Escape")
        t.wait_until(lambda: self.bar_bg(33) == CYAN_BG, what="bar in normal colours")
        self.quit()

    def test_help_control_page_then_cancel(self):
        self.start()
        t = self.t
        t.send_keys("F1")
        t.wait_for(" Help index ")
        t.send_keys("c")
        t.wait_for(" Control help ", row=4)
        t.wait_for("[ Cancel ]", row=21)
        # The key page's own words, each line inside the frame.
        t.wait_for("Ins   selects / unselects the file which is currently hilighted.",
                   row=10, col=8)
        t.wait_for("the  hilighted  letter of the item name to  select it  quickly.", row=17,
                   col=8)
        for y in range(5, 20):
            self.assertEqual(t.row(y)[72], "\u2551", "the frame on row %d" % y)
        t.send_keys("Right", "Enter")
        t.wait_gone(" Control help ")
        self.assertNotIn(" Help index ", t.text())
        self.quit()

    def test_instant_page_is_written_whole_and_the_next_key_closes_it(self):
        """A page opened from the information index is written whole before
        any of it shows: a key sent the moment its first line appears turns
        it. (A page shown line by line reads and drops that key while its
        later lines are written, and stays.)"""
        self.start()
        t = self.t
        first_line = "supports the following data conversion"
        t.send_keys("F2")
        t.wait_for(" Information index ")
        t.send_keys("f")
        t.wait_for(first_line)
        t.send_keys("x")
        t.wait_gone(first_line, timeout=5)
        t.wait_for(" Information index ")
        t.send_keys("Escape")
        t.wait_gone(" Information index ")
        self.quit()

    def test_running_line_moves(self):
        self.start()
        t = self.t
        first = t.row(24)
        t.wait_until(lambda: t.row(24) != first, what="row 24 to move")
        t.wait_for("!!! Look here", row=24, timeout=30)
        self.quit()


if __name__ == "__main__":
    unittest.main()
