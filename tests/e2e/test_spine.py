# SPDX-License-Identifier: MIT
"""The whole shell in a real terminal: the screen it draws at start, the
quit confirmation, and the way out (farewell, parting screen, the terminal
given back to the shell).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import attr_of, pc_colours, row_attrs, text_at  # noqa: E402

# attributes, background * 16 + foreground
MENU = 0x30        # black on cyan
PANEL = 0x1B       # light cyan on blue
HEADING = 0x1E     # yellow on blue
KEY_NUMBER = 0x07  # light grey on black
BAR = 0x30         # cursor bar and highlighted path: black on cyan

LEFT_ROWS = [
    "..          │►UP--DIR◄│ 1-02-91│10:00a",
    "ARCHIVE     │►SUB-DIR◄│ 1-02-91│10:00a",
    "SUB         │►SUB-DIR◄│ 1-02-91│10:00a",
    "budget   adb│     2048│ 3-01-91│ 9:05a",
    "letter   awp│     1234│12-31-90│11:59p",
]
RIGHT_ROWS = [
    "..          │►UP--DIR◄│ 1-02-91│10:00a",
    "ARCHIVE     │►SUB-DIR◄│ 1-02-91│10:00a",
    "SUB         │►SUB-DIR◄│ 1-02-91│10:00a",
    "memo     txt│       31│ 7-04-91│12:30a",
    "report   wp │      100│ 1-02-91│10:00a",
]
EMPTY_ROW = "            │         │        │      "


def make_tree():
    """C:\\W holds two sub-directories and files of both sides, plus files
    that neither panel lists."""
    tree = fixtures.Tree()
    tree.dir("W/archive")
    tree.dir("W/sub")
    tree.file("W/BUDGET.ADB", b"b" * 2048, (1991, 3, 1, 9, 5))
    tree.file("W/letter.awp", b"l" * 1234, (1990, 12, 31, 23, 59))
    tree.file("W/memo.txt", b"m" * 31, (1991, 7, 4, 12, 30))
    tree.file("W/REPORT.WP", b"r" * 100)
    tree.file("W/notes.doc", b"not listed")
    tree.file("W/readme", b"no extension")
    tree.file("W/.hidden.awp", b"a dot file")
    tree.restamp_dirs()
    return tree


class Spine(unittest.TestCase):
    def setUp(self):
        self.tree = make_tree()
        self.addCleanup(self.tree.remove)
        self.t = fixtures.bivert_term(self.tree, "W")
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, "report   wp", ready_row=8)

    def test_start_screen(self):
        t = self.t
        fixtures.wait_stable(t)
        lines = t.lines()
        cells = fixtures.cells(t)
        # read a cell whose colours are known before trusting the mapping
        self.assertEqual(pc_colours(cells[0][0]), (0, 3),
                         "menu bar cell read as %r" % (cells[0][0],))

        # menu bar: four items on a black-on-cyan row
        for col, item in ((5, "  Apple ]["), (30, "  File "), (45, "  Options "), (67, "  MS DOS")):
            self.assertEqual(text_at(lines, col, 1, len(item)), item)
        self.assertEqual(lines[0].split(), ["Apple", "][", "File", "Options", "MS", "DOS"])
        self.assertEqual(row_attrs(cells, 1, 1, 80), {MENU})

        # frames, joints and separators of both panels
        for left in (1, 41):
            def at(col, row):
                return text_at(lines, left + col - 1, row, 1)
            self.assertEqual([at(1, 2), at(40, 2), at(1, 23), at(40, 23)], list("╔╗╚╝"))
            self.assertEqual([at(c, 2) for c in (14, 24, 33)], ["╤"] * 3)
            self.assertEqual([at(c, 3) for c in (14, 24, 33)], ["│"] * 3)
            self.assertEqual([at(1, 21), at(40, 21)], ["╟", "╢"])
            self.assertEqual([at(c, 21) for c in (14, 24, 33)], ["┴"] * 3)
            for row in (*range(3, 21), 22):
                self.assertEqual((at(1, row), at(40, row)), ("║", "║"), "row %d" % row)
            for col, word in ((7, "Name"), (17, "Size"), (27, "Date"), (35, "Time")):
                self.assertEqual(text_at(lines, left + col - 1, 3, 4), word)
                self.assertEqual(row_attrs(cells, 3, left + col - 1, left + col + 2), {HEADING})
            self.assertEqual(attr_of(cells[1][left - 1]), PANEL)
            self.assertEqual(attr_of(cells[20][left + 12]), PANEL)
            # the path line sits in the top border, between the joints
            self.assertEqual(text_at(lines, left + 12, 2, 13), "═╤═══ C:\\W ╤═")

        # panel rows: sub-directories first, only each side's extensions
        for i, (l, r) in enumerate(zip(LEFT_ROWS, RIGHT_ROWS)):
            self.assertEqual(text_at(lines, 2, 4 + i, 38), l)
            self.assertEqual(text_at(lines, 42, 4 + i, 38), r)
        for row in range(9, 21):
            self.assertEqual(text_at(lines, 2, row, 38), EMPTY_ROW, "row %d" % row)
            self.assertEqual(text_at(lines, 42, row, 38), EMPTY_ROW, "row %d" % row)
        for hidden in ("notes", "readme", "hidden"):
            self.assertNotIn(hidden, t.text())
        # info rows: each panel's current entry
        self.assertEqual(text_at(lines, 2, 22, 38), "..           ►UP--DIR◄  1-02-91 10:00a")
        self.assertEqual(text_at(lines, 42, 22, 38), "..           ►UP--DIR◄  1-02-91 10:00a")

        # the right panel is active: its path and its first entry highlighted
        self.assertEqual(row_attrs(cells, 2, 58, 63), {BAR})
        self.assertEqual(row_attrs(cells, 2, 18, 23), {PANEL})
        self.assertEqual(row_attrs(cells, 4, 42, 79), {BAR})
        self.assertEqual(row_attrs(cells, 4, 2, 39), {PANEL})
        for row in range(5, 21):
            self.assertEqual(row_attrs(cells, row, 42, 79), {PANEL}, "row %d" % row)

        # function-key bar: numbers light grey on black, labels black on cyan
        self.assertEqual(lines[24], " 1Help   2Info   3Auto   4German 5Convrt 6Move   "
                                    "7Mkdir  8Delete 9PullDn10Quit")
        for k in range(1, 11):
            first = 8 * k - 7
            self.assertEqual(row_attrs(cells, 25, first, first + 1), {KEY_NUMBER}, "key %d" % k)
            self.assertEqual(row_attrs(cells, 25, first + 2, first + 7 if k < 10 else 80), {BAR},
                             "label %d" % k)

    def open_quit_window(self):
        self.t.send_keys("F10")
        self.t.wait_for(" The Bivert  1.0 ", row=7)
        self.t.wait_for("Do you want to quit the Bivert ?", row=8)

    def assert_goes_on(self, before):
        """The window is gone, the screen under it is back, and keys still work."""
        t = self.t
        t.wait_gone("The Bivert")
        t.wait_until(lambda: t.lines()[1:23] == before[1:23], what="the panels as they were")
        self.assertTrue(fixtures.bivert_running(t))
        t.send_keys("Down")
        t.wait_until(lambda: row_attrs(fixtures.cells(t), 5, 42, 79) == {BAR}, what="the bar on row 5")
        t.send_keys("Up")
        t.wait_until(lambda: row_attrs(fixtures.cells(t), 4, 42, 79) == {BAR}, what="the bar on row 4")

    def test_quit_answered_esc_or_no_goes_on(self):
        t = self.t
        fixtures.wait_stable(t)
        before = t.lines()
        self.open_quit_window()
        t.wait_until(lambda: row_attrs(fixtures.cells(t), 9, 34, 37) == {BAR}, what='" Yes" offered first')
        t.send_keys("Escape")
        self.assert_goes_on(before)

        self.open_quit_window()
        t.send_keys("Right")
        t.wait_until(lambda: row_attrs(fixtures.cells(t), 9, 40, 43) == {BAR}, what='" No " highlighted')
        self.assertEqual(text_at(t, 40, 9, 4), " No ")
        t.send_keys("Enter")
        self.assert_goes_on(before)

    def test_quit_yes_says_good_bye_and_gives_the_terminal_back(self):
        t = self.t
        self.open_quit_window()
        t.send_keys("Enter")
        t.wait_for(" Good bye ")
        t.wait_for("in the file bvdemo.doc.", timeout=30)
        t.wait_for(" Continue... ")
        # no key: the farewell closes by itself, then the screen parts from
        # the middle and the shell's prompt comes back
        parting = []

        def finished():
            lines = t.lines()
            if not any(line.startswith(fixtures.PROMPT.strip()) for line in lines):
                if all(text_at(lines, 40, y, 2) in ("  ", "") for y in range(1, 26)):
                    parting.append(lines)
                return False
            return fixtures.prompt_is_back(t)
        t.wait_until(finished, timeout=30, what="the prompt after the farewell")
        self.assertTrue(parting, "the screen was never seen parting from the middle")
        self.assertFalse(t.alternate_screen())
        self.assertTrue(t.cursor()[2], "cursor visible")
        screen = t.text()
        self.assertEqual(fixtures.sanitizer_report(t), "")
        for leftover in ("Good bye", "MS DOS", "Quit", "═"):
            self.assertNotIn(leftover, screen)
        t.wait_until(lambda: not fixtures.bivert_running(t), what="bivert to end")
        # the shell takes commands again
        t.run("echo still-$((40+2))")
        t.wait_for("still-42")


if __name__ == "__main__":
    fixtures.main()
