# SPDX-License-Identifier: MIT
"""Terminals without colour and terminals too small. With NO_COLOR and on
a VT100 the cursor bar is reverse video among the panel's bright entries
and moves with the cursor, a selected file is underlined, and the choice of
a menu or of a dialog's buttons stands apart from its neighbours; a missing
TERM is named as such; in a terminal smaller than 80x25 Ctrl-C asks whether
to leave, any other key takes the question back, Enter or y ends the
program, and no file is touched."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BIVERT  # noqa: E402
from test_convert import BIVT_INI, sample_awp  # noqa: E402

MEMO = b"Dear reader,\r\nthis is a memo.\r\n"


def make_tree():
    tree = fixtures.Tree()
    tree.file("START/bivt.ini", BIVT_INI)
    tree.file("APPLE/letter.awp", sample_awp())
    for name in ("memo.txt", "notes.txt", "plan.txt"):
        tree.file("DOS/" + name, MEMO)
    tree.restamp_dirs()
    return tree


def contents(tree):
    out = {}
    for top, dirs, files in os.walk(tree.root):
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, tree.root)] = (f.read(), os.stat(path).st_mtime_ns)
    return out


def reverse_rows(t, first_col, last_col, rows):
    """The 1-based rows among `rows` whose cells first_col..last_col are all reverse video."""
    grid = fixtures.cells(t)
    return [y for y in rows
            if all(grid[y - 1][x - 1].reverse for x in range(first_col, last_col + 1))]


class Monochrome(unittest.TestCase):
    def check_bar(self, term, env):
        tree = make_tree()
        self.addCleanup(tree.remove)
        t = fixtures.bivert_term(tree, "START", term=term, env=env)
        t.start()
        self.addCleanup(t.kill)
        fixtures.start_bivert(t, "memo     txt")
        fixtures.wait_stable(t)
        entries = range(4, 21)
        bar = reverse_rows(t, 42, 78, entries)
        self.assertEqual(len(bar), 1, "one reverse row in the right panel: the bar")
        grid = fixtures.cells(t)
        self.assertTrue(grid[bar[0]][45].bold, "the entries beside it are bright")
        t.send_keys("Down")
        t.wait_until(lambda: reverse_rows(t, 42, 78, entries) == [bar[0] + 1],
                     what="the bar one row lower")
        # A selected file is underlined among the bright entries; Ins again
        # takes the selection and the underline back.
        marked = bar[0] + 1

        def underlined():
            grid = fixtures.cells(t)
            return [y for y in entries if grid[y - 1][44].underline and grid[y - 1][44].ch != " "]
        t.send_keys("IC")
        t.wait_until(lambda: underlined() == [marked], what="the selected file underlined")
        if reverse_rows(t, 42, 78, entries) != [marked]:
            t.send_keys("Up")
            t.wait_until(lambda: reverse_rows(t, 42, 78, entries) == [marked], what="the bar back")
        t.send_keys("IC")
        t.wait_until(lambda: underlined() == [], what="no file selected")
        # The menus are reverse video and their choice is not: the menu bar
        # opens on the active panel's item, its pull-down on the first entry.
        t.send_keys("F9")
        t.wait_until(lambda: not fixtures.cells(t)[0][69].reverse, what="MS DOS chosen")
        row1 = fixtures.cells(t)[0]
        self.assertTrue(row1[32].reverse and row1[5].reverse, "the other items are reverse")
        self.assertTrue(all(c.fg is None and c.bg is None for c in row1), "no colour")
        t.send_keys("Enter")
        t.wait_until(lambda: len(reverse_rows(t, 60, 70, range(3, 8))) >= 3,
                     what="the pull-down open")
        chosen = [y for y in range(3, 8) if y not in reverse_rows(t, 60, 70, range(3, 8))]
        self.assertEqual(len(chosen), 1, "one entry chosen")
        t.send_keys("Down")
        t.wait_until(lambda: [y for y in range(3, 8)
                              if y not in reverse_rows(t, 60, 70, range(3, 8))] == [chosen[0] + 1],
                     what="the choice one row lower")
        # In a grey dialog, itself reverse video, the chosen button is plain.
        t.send_keys("Escape", "Escape")
        t.wait_until(lambda: fixtures.cells(t)[0][69].reverse, what="the menus closed")
        t.send_keys("F8")
        t.wait_for("Do you wish to delete")

        def plain_button():
            row = fixtures.cells(t)[9]
            return [first for first, last in ((32, 39), (41, 48))
                    if not any(row[x - 1].reverse for x in range(first, last + 1))]
        t.wait_until(lambda: plain_button() == [32], what="Delete chosen")
        t.send_keys("Right")
        t.wait_until(lambda: plain_button() == [41], what="Cancel chosen")
        t.send_keys("Enter")
        t.wait_gone("Do you wish to delete")

    def test_no_color(self):
        self.check_bar("xterm-256color", {"NO_COLOR": "1"})

    def test_vt100_and_vt220(self):
        for term in ("vt100", "vt220"):
            with self.subTest(term):
                self.check_bar(term, {})


class Messages(unittest.TestCase):
    def test_unset_term_is_named(self):
        tree = make_tree()
        self.addCleanup(tree.remove)
        t = fixtures.bivert_term(tree, "START")
        t.start()
        self.addCleanup(t.kill)
        t.run("env -u TERM " + BIVERT)
        t.wait_for(fixtures.GREETING_TITLE)
        t.send_keys("Escape")
        t.wait_for("memo     txt")
        fixtures.quit_bivert(t)
        self.assertIn("bivert: TERM is not set", t.text())
        self.assertNotIn('""', t.text())


class SmallTerminal(unittest.TestCase):
    def test_ctrl_c_asks_and_ends_with_nothing_touched(self):
        for answer in ("Enter", "y"):
            with self.subTest(answer):
                tree = make_tree()
                self.addCleanup(tree.remove)
                before = contents(tree)
                t = fixtures.bivert_term(tree, "START", cols=60, rows=20)
                t.start()
                self.addCleanup(t.kill)
                t.run(BIVERT)
                t.wait_for("80x25")
                t.wait_for("Ctrl-C leaves.")  # the request says how to leave
                t.send_keys("F10", "Enter", "F8", "Enter")  # not seen, not acted on
                t.send_keys("C-c")
                t.wait_for("Leave Bivert?")
                t.send_keys("n")
                t.wait_gone("Leave Bivert?")
                self.assertTrue(fixtures.bivert_running(t), "any other key: it goes on")
                t.send_keys("C-c")
                t.wait_for("Leave Bivert?")
                t.send_keys(answer)
                t.wait_until(lambda: fixtures.prompt_is_back(t), what="the prompt")
                self.assertFalse(fixtures.bivert_running(t))
                self.assertEqual(contents(tree), before, "no file changed, none added")
                t.kill()

    def test_the_question_goes_when_the_terminal_grows(self):
        tree = make_tree()
        self.addCleanup(tree.remove)
        t = fixtures.bivert_term(tree, "START")
        t.start()
        self.addCleanup(t.kill)
        fixtures.start_bivert(t, "memo     txt")
        fixtures.wait_stable(t)
        t.resize(60, 20)
        t.wait_for("80x25")
        t.send_keys("C-c")
        t.wait_for("Leave Bivert?")
        t.resize(80, 25)
        t.wait_for("memo     txt", row=5, col=42)
        fixtures.wait_stable(t)
        self.assertNotIn("Leave Bivert?", t.text())
        t.send_keys("Enter")  # an ordinary key again, no answer: into C:\ from ..
        t.wait_for(" C:\\ ", row=2)
        self.assertTrue(fixtures.bivert_running(t))


if __name__ == "__main__":
    fixtures.main()
