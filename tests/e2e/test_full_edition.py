# SPDX-License-Identifier: MIT
"""The full edition in a real terminal: its own greeting, and F5 for every
pair the format tables list, each on a small file, the target listed in the
other panel and made by the right converter. Two runs of the shell, since a
source format has one chosen target at a time (bivt.ini chooses them)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, SOURCE, text_at  # noqa: E402

BIVERT_FULL = os.path.join(BUILD, "bivert-full")
DATA = os.path.join(SOURCE, "tests", "data")

LEFT = ["adb", "asp", "awp", "gwp"]
RIGHT = ["dbf", "dtf", "txt", "wk1", "wp"]


def sample(kind):
    """A small file of each format: real files where the tree has them."""
    real = {
        "adb": ("appleworks", "presidnt.adb"),
        "asp": ("appleworks", "mathquiz.asp"),
        "awp": ("appleworks", "aw30test.awp"),
        "dbf": ("dos", "people.dbf"),
        "wk1": ("dos", "ksbase.wk1"),
        "wp": ("dos", "tika-test51.wp"),
    }
    if kind in real:
        path = os.path.join(DATA, *real[kind])
        with open(path, "rb") as f:  # a missing sample fails loudly
            return f.read()
    return {
        "gwp": b"An Apple text file\rwith two lines\r",
        "dtf": b'"NAME","CITY"\r\n"Ada","London"\r\n"Grace","Arlington"\r\n',
        "txt": b"A DOS text file\r\nwith two lines\r\n",
    }[kind]


# Each run: the chosen target of every source format, as indices into the
# other side's list, and the pairs it converts.
RUNS = [
    ({"adb": "dbf", "asp": "wk1", "awp": "txt", "gwp": "txt"},
     {"dbf": "adb", "dtf": "adb", "txt": "awp", "wk1": "asp", "wp": "awp"}),
    ({"adb": "dtf", "asp": "wk1", "awp": "wp", "gwp": "wp"},
     {"dbf": "adb", "dtf": "adb", "txt": "gwp", "wk1": "asp", "wp": "gwp"}),
]
PAIRS = {(s, d) for left, right in RUNS for s, d in list(left.items()) + list(right.items())}


# What each target format's file starts with, so a wrong converter shows.
SIGNATURE = {
    "dbf": lambda d: d[0] in (0x03, 0x83),
    "dtf": lambda d: d.startswith(b'"') and b"\r\n" in d,
    "txt": lambda d: all(b < 0x80 for b in d) and b"\r\n" in d,
    "wk1": lambda d: d.startswith(b"\x00\x00\x02\x00"),
    "wp": lambda d: d.startswith(b"\xffWPC"),
    "awp": lambda d: len(d) > 300 and d[4] == 0x4F,
    "adb": lambda d: len(d) > 300,
    "asp": lambda d: len(d) > 300,
    "gwp": lambda d: b"\r" in d and b"\n" not in d and all(b < 0x80 for b in d),
}


def bivt_ini(left, right):
    values = [b"2", b"2", b"C:\\APPLE", b"C:\\DOS"]
    values += [b"%d" % RIGHT.index(left[k]) for k in LEFT]
    values += [b"%d" % LEFT.index(right[k]) for k in RIGHT]
    return b"".join(v + b"\r\n" for v in values)


def stem(src, dst):
    """Distinct 8.3 stems, so no target meets another file."""
    return src + "2" + dst


class FullEdition(unittest.TestCase):
    def test_fourteen_pairs(self):
        self.assertEqual(len(PAIRS), 14)
        for left, right in RUNS:
            with self.subTest(left=left, right=right):
                self.convert_all(left, right)

    def convert_all(self, left, right):
        tree = fixtures.Tree()
        self.addCleanup(tree.remove)
        tree.file("START/bivt.ini", bivt_ini(left, right))
        for src, dst in left.items():
            tree.file("APPLE/%s.%s" % (stem(src, dst), src), sample(src))
        for src, dst in right.items():
            tree.file("DOS/%s.%s" % (stem(src, dst), src), sample(src))
        tree.restamp_dirs()

        t = fixtures.bivert_term(tree, "START")
        t.start()
        self.addCleanup(t.kill)
        t.run(BIVERT_FULL)
        t.wait_for(" Hello ! ")
        t.wait_for("full")  # the full edition's own greeting
        t.send_keys("Escape")
        t.wait_gone(" Hello ! ")
        t.wait_for(" C:\\APPLE ", row=2)

        # the right panel is active at start
        for src, dst in right.items():
            self.convert(t, tree, 1, src, dst, "APPLE")
        t.send_keys("Tab")
        for src, dst in left.items():
            self.convert(t, tree, 0, src, dst, "DOS")

        t.send_keys("F10")
        t.wait_for(" The Bivert  1.0 ")
        t.send_keys("Enter")
        t.wait_for(" Good bye ")
        t.wait_for("man bivert")  # the full edition's farewell
        t.send_keys("Escape")
        t.wait_until(lambda: fixtures.prompt_is_back(t), what="the prompt")
        self.assertEqual(fixtures.sanitizer_report(t), "")

    def convert(self, t, tree, pane, src, dst, target_dir):
        name = stem(src, dst)
        shown = "%-8s %-3s" % (name, src)
        col = 2 if pane == 0 else 42
        t.send_keys("Home")
        for _ in range(12):
            if text_at(t, col, 22, 12) == shown:
                break
            t.send_keys("Down")
            fixtures.wait_stable(t)
        self.assertEqual(text_at(t, col, 22, 12), shown, t.text())
        t.send_keys("F5")
        t.wait_for('Convert "%s.%s" to' % (name, src))
        t.send_keys("Enter")
        other = 42 if pane == 0 else 2
        target = "%-8s %-3s" % (name, dst)
        t.wait_until(lambda: any(text_at(t, other, y, 12) == target for y in range(4, 21)),
                     what="%s listed in the other panel" % target)
        t.wait_gone("Convert")
        self.assertNotIn("Can't convert", t.text())
        with open(tree.path(target_dir, "%s.%s" % (name, dst)), "rb") as f:
            made = f.read()
        self.assertTrue(made and SIGNATURE[dst](made), "%s.%s" % (name, dst))


if __name__ == "__main__":
    fixtures.main()
