# SPDX-License-Identifier: MIT
"""Converting in a real terminal with the real converter programs: an
AppleWorks file to text and a text to AppleWorks with F5, the new files
shown in the other panel and present on disk; a cancelled name prompt and a
file the converter refuses.
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, SOURCE, row_attrs, text_at  # noqa: E402

BAR = 0x30     # cursor bar, highlighted path: black on cyan
NOTICE = (15, 4)  # white on red

# A real AppleWorks 3.0 file made outside the team (tests/data/appleworks/README.md).
SAMPLE = os.path.join(SOURCE, "tests", "data", "appleworks", "aw30test.awp")
SAMPLE_LINE = "Here are some of the things that AW3.0 can do:"
MEMO = b"Dear reader,\r\nthis is a memo.\r\n"

# left panel C:\APPLE, right panel C:\DOS; awp -> txt and txt -> awp
BIVT_INI = b"".join(b"%s\r\n" % v for v in (
    b"2", b"2", b"C:\\APPLE", b"C:\\DOS", b"0", b"3", b"2", b"2", b"0", b"0", b"2", b"1", b"2"))


def sample_awp():
    """The AppleWorks sample; without it the test fails (it is part of the
    checkout, so a missing one is a broken tree, not a reason to skip)."""
    if not os.path.isfile(SAMPLE):
        raise AssertionError("the AppleWorks sample %s is missing" % SAMPLE)
    with open(SAMPLE, "rb") as f:
        return f.read()


def make_tree(apple_files):
    tree = fixtures.Tree()
    tree.file("START/bivt.ini", BIVT_INI)
    tree.dir("APPLE")
    for name, data in apple_files.items():
        tree.file("APPLE/" + name, data)
    tree.file("DOS/memo.txt", MEMO)
    tree.restamp_dirs()
    return tree


def active_is(t, pane):
    """The panel's path (" C:\\APPLE " or " C:\\DOS ") is the highlighted one."""
    cells = fixtures.cells(t)
    left = row_attrs(cells, 2, 16, 25)
    right = row_attrs(cells, 2, 57, 65)
    return (BAR in left and BAR not in right) if pane == 0 else (BAR in right and BAR not in left)


class Convert(unittest.TestCase):
    def start(self, apple_files):
        self.tree = make_tree(apple_files)
        self.addCleanup(self.tree.remove)
        self.t = fixtures.bivert_term(self.tree, "START")
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, "memo     txt", ready_row=5)
        self.t.wait_for(" C:\\APPLE ", row=2)

    def to_left_file(self, name_row):
        """Tab to the left panel and Down to the file on screen row 5."""
        t = self.t
        t.send_keys("Tab")
        t.wait_until(lambda: active_is(t, 0), what="the left panel active")
        t.send_keys("Down")
        t.wait_until(lambda: text_at(t, 2, 22, 12) == name_row, what="%r current" % name_row)

    def quit(self):
        t = self.t
        fixtures.quit_bivert(t)
        self.assertEqual(fixtures.sanitizer_report(t), "")

    def test_apple_to_dos_and_back(self):
        self.start({"aw30test.awp": sample_awp()})
        t = self.t
        self.to_left_file("aw30test awp")

        # F5, the offered name accepted
        t.send_keys("F5")
        t.wait_for('Convert "aw30test.awp" to', row=9)
        t.wait_for("aw30test .txt", row=10, col=28)
        t.send_keys("Enter")
        t.wait_for("aw30test txt", row=5, col=42)
        t.wait_gone("Convert")
        t.wait_for("memo     txt", row=6, col=42)
        with open(self.tree.path("DOS", "aw30test.txt"), "rb") as f:
            text = f.read()
        self.assertTrue(all(b < 0x80 for b in text), "plain ASCII")
        self.assertIn(SAMPLE_LINE.encode() + b"\r\n", text)
        self.assertTrue(active_is(t, 0))
        self.assertEqual(row_attrs(fixtures.cells(t), 5, 2, 39), {BAR}, "the cursor stays")

        # and back: the fixture's text under a new name
        t.send_keys("Tab")
        t.wait_until(lambda: active_is(t, 1), what="the right panel active")
        t.send_keys("Down", "Down")
        t.wait_until(lambda: text_at(t, 42, 22, 12) == "memo     txt", what="memo.txt current")
        t.send_keys("F5")
        t.wait_for('Convert "memo.txt" to', row=9)
        t.wait_for("memo     .awp", row=10, col=28)
        t.send_text("newmemo")
        t.wait_for("newmemo  .awp", row=10)
        t.send_keys("Enter")
        t.wait_for("newmemo  awp", row=6, col=2)
        t.wait_gone("Convert")
        made = self.tree.path("APPLE", "newmemo.awp")
        back = self.tree.path("memo-again.txt")
        subprocess.run([os.path.join(BUILD, "awp2txt"), made, back], check=True)
        with open(back, "rb") as f:
            self.assertEqual(f.read(), MEMO)
        self.assertEqual(sorted(os.listdir(self.tree.path("DOS"))), ["aw30test.txt", "memo.txt"])

        self.quit()

    def test_cancelled_and_refused(self):
        self.start({"junk.awp": b"this is not an AppleWorks file\r\n"})
        t = self.t
        self.to_left_file("junk     awp")

        # Esc at the name prompt: nothing runs
        t.send_keys("F5")
        t.wait_for('Convert "junk.awp" to', row=9)
        t.send_keys("Escape")
        t.wait_gone("Convert")
        self.assertEqual(os.listdir(self.tree.path("DOS")), ["memo.txt"])

        # the converter refuses the file: a red notice naming both files
        t.send_keys("F5")
        t.wait_for('Convert "junk.awp" to', row=9)
        t.send_keys("Enter")
        t.wait_for("Can't convert")
        t.wait_for('"junk.awp"')
        t.wait_for('"junk.txt"')
        # and the converter's own word on it, cut to the window
        t.wait_for("junk.awp: not an AppleWorks word processor file (only 32 bytes,...")
        fixtures.wait_stable(t)
        y = next(i for i, l in enumerate(t.lines(), 1) if "Can't convert" in l)
        x = t.lines()[y - 1].index("Can't convert") + 1
        self.assertEqual(fixtures.pc_colours(fixtures.cells(t)[y - 1][x - 1]), NOTICE)
        t.send_keys("Enter")
        t.wait_gone("Can't convert")
        t.wait_for("memo     txt", row=5, col=42)
        self.assertEqual(os.listdir(self.tree.path("DOS")), ["memo.txt"])
        self.assertTrue(active_is(t, 0))

        self.quit()

    def test_an_existing_target_is_kept(self):
        self.start({"letter.awp": sample_awp()})
        unrelated = b"An unrelated letter.\r\n"
        self.tree.file("DOS/letter.txt", unrelated)
        t = self.t
        self.to_left_file("letter   awp")
        for key, verb in (("F5", "Convert"), ("F6", "Move")):
            t.send_keys(key)
            t.wait_for('%s "letter.awp" to' % verb, row=9)
            t.send_keys("Enter")
            t.wait_for("Can't %s" % verb.lower())
            t.wait_for("letter.txt exists")
            lines = t.lines()
            y = next(i for i, l in enumerate(lines) if "Can't %s" % verb.lower() in l)
            for k, text in enumerate(('"letter.awp"', "to", '"letter.txt"', "letter.txt exists")):
                self.assertIn(" %s " % text, lines[y + 1 + k])
            t.send_keys("Enter")
            t.wait_gone("letter.txt exists")
            with open(self.tree.path("DOS", "letter.txt"), "rb") as f:
                self.assertEqual(f.read(), unrelated)
            self.assertTrue(os.path.exists(self.tree.path("APPLE", "letter.awp")))
        self.quit()


if __name__ == "__main__":
    fixtures.main()
