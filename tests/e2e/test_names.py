# SPDX-License-Identifier: MIT
"""The file a name on the screen showed is the one a command acts on, and no
other file is touched: long names shown by their ~N aliases, selected and
deleted or moved, a file removed by another program while shown, two
renames in a row, and sources whose names differ only in letter case moved
in one run. Each test compares the whole tree before and after.
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, text_at  # noqa: E402
from test_convert import BIVT_INI, MEMO, active_is  # noqa: E402

LETTERS = ["myletter-one.awp", "myletter-three.awp", "myletter-two.awp"]  # ~1, ~2, ~3


def awp_of(text):
    """An AppleWorks document holding `text`, made with txt2awp."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.txt"), os.path.join(d, "out.awp")
        with open(src, "wb") as f:
            f.write(text.encode() + b"\r\n")
        subprocess.run([os.path.join(BUILD, "txt2awp"), src, dst], check=True)
        with open(dst, "rb") as f:
            return f.read()


def text_of(path):
    """The words of the AppleWorks document `path`, by awp2txt."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out.txt")
        subprocess.run([os.path.join(BUILD, "awp2txt"), path, out], check=True)
        with open(out, "rb") as f:
            return f.read().decode().strip()


def doc(name):
    """Each fixture document says which file it is."""
    return "This is the document " + name


class Names(unittest.TestCase):
    def start(self, apple_names):
        self.tree = fixtures.Tree()
        self.addCleanup(self.tree.remove)
        self.tree.file("START/bivt.ini", BIVT_INI)
        self.tree.dir("APPLE")
        for name in apple_names:
            self.tree.file("APPLE/" + name, awp_of(doc(name)))
        self.tree.file("DOS/memo.txt", MEMO)
        self.tree.restamp_dirs()
        self.before = self.snapshot()
        self.t = fixtures.bivert_term(self.tree, "START")
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, "memo     txt", ready_row=5)
        self.t.wait_for(" C:\\APPLE ", row=2)
        self.t.send_keys("Tab")
        self.t.wait_until(lambda: active_is(self.t, 0), what="the left panel active")

    def snapshot(self):
        """Every file of the tree: its path below the root and its bytes."""
        out = {}
        for top, _, files in os.walk(self.tree.root):
            for f in files:
                p = os.path.join(top, f)
                with open(p, "rb") as fh:
                    out[os.path.relpath(p, self.tree.root)] = fh.read()
        return out

    def down_to(self, name_row):
        """Down until the current entry (shown on row 22) is `name_row`."""
        t = self.t
        for _ in range(20):
            if text_at(t, 2, 22, 12) == name_row:
                return
            t.send_keys("Down")
            try:
                t.wait_until(lambda: text_at(t, 2, 22, 12) != "", timeout=2)
            except Exception:
                pass
        t.wait_until(lambda: text_at(t, 2, 22, 12) == name_row, what="%r current" % name_row)

    def select(self, first_row, count):
        """Ins on `count` entries from `first_row` on (Ins moves down)."""
        t = self.t
        self.down_to(first_row)
        for i in range(count):
            t.send_keys("IC")
            t.wait_for("%d selected file%s" % (i + 1, "s" if i else ""), row=22)

    def retype(self, name):
        """A new name in a field the offered 8-letter name fills: typed
        first it would only beep, so the old one is rubbed out first."""
        self.t.send_keys("End", *["BSpace"] * 8)
        self.t.send_text(name)

    def expect_tree(self, removed=(), added=None):
        """The tree is as it was but for `removed` files and `added` ones
        (path -> a check of the new file's bytes)."""
        after = self.snapshot()
        want = {k: v for k, v in self.before.items() if k not in removed}
        added = added or {}
        self.assertEqual(sorted(after), sorted(list(want) + list(added)))
        for k, v in want.items():
            self.assertEqual(after[k], v, k + " changed")
        for k, check in added.items():
            check(self, after[k], k)

    def settled(self):
        fixtures.wait_stable(self.t)

    def test_a_selection_deletes_exactly_the_selected_files(self):
        self.start(LETTERS)
        t = self.t
        self.select("mylett~1 awp", 2)
        t.send_keys("F8")
        t.wait_for("You have selected 2 files.")
        t.send_keys("Enter")
        t.wait_gone("You have selected")
        t.wait_for("mylett~3 awp", row=5, col=2)
        self.settled()
        self.expect_tree(removed=["APPLE/myletter-one.awp", "APPLE/myletter-three.awp"])

    def test_a_selection_moves_exactly_the_selected_files(self):
        self.start(LETTERS)
        t = self.t
        self.select("mylett~1 awp", 2)
        t.send_keys("F6")
        t.wait_for("You have selected 2 files")
        t.send_keys("Enter")
        t.wait_for("mylett~3 awp", row=5, col=2)
        t.wait_gone("Moving")
        self.settled()

        def holds(name):
            def check(test, data, path):
                test.assertIn(doc(name).encode(), data, path)
            return check
        # the targets keep the sources' host names
        self.expect_tree(removed=["APPLE/myletter-one.awp", "APPLE/myletter-three.awp"],
                         added={"DOS/myletter-one.txt": holds("myletter-one.awp"),
                                "DOS/myletter-three.txt": holds("myletter-three.awp")})

    def test_a_file_removed_while_shown_is_not_replaced_by_another(self):
        self.start(LETTERS)
        t = self.t
        self.down_to("mylett~1 awp")
        os.remove(self.tree.path("APPLE", "myletter-one.awp"))  # another program
        t.send_keys("F8")
        t.wait_for('"mylett~1.awp"')
        t.send_keys("Enter")
        t.wait_for("Can't delete the file")
        t.send_keys("Enter")
        t.wait_gone("Can't delete the file")
        self.settled()
        self.expect_tree(removed=["APPLE/myletter-one.awp"])

    def test_two_renames_in_a_row_rename_the_files_shown(self):
        self.start(LETTERS)
        t = self.t
        self.down_to("mylett~1 awp")
        t.send_keys("M-F6")
        t.wait_for('Rename "mylett~1.awp" to')
        self.retype("first")
        t.send_keys("Enter")
        t.wait_for("first    awp", row=5, col=2)
        self.down_to("mylett~2 awp")
        t.send_keys("M-F6")
        t.wait_for('Rename "mylett~2.awp" to')
        self.retype("second")
        t.send_keys("Enter")
        t.wait_for("second   awp")
        self.settled()
        one, three = "APPLE/myletter-one.awp", "APPLE/myletter-three.awp"
        self.expect_tree(
            removed=[one, three],
            added={"APPLE/first.awp": lambda test, data, p: test.assertEqual(data, self.before[one]),
                   "APPLE/second.awp":
                       lambda test, data, p: test.assertEqual(data, self.before[three])})

    def test_names_differing_in_case_moved_in_one_run_lose_nothing(self):
        names = ["LETTER.AWP", "Letter.awp", "letter.awp"]
        self.start(names)
        t = self.t
        t.send_text("+")
        t.wait_for("Select the files")
        t.send_text("*.awp")
        t.send_keys("Enter")
        t.wait_for("3 selected files", row=22)
        t.send_keys("F6")
        t.wait_for("You have selected 3 files")
        t.send_keys("Enter")
        # each target keeps its source's own spelling: all three are moved
        t.wait_for("letter~2 txt")
        t.wait_gone("Moving")
        self.settled()
        self.assertNotIn("Can't move", t.text())
        after = self.snapshot()
        for n in names:
            target = "DOS/" + n[:-3] + "txt"
            self.assertIn(doc(n).encode() + b"\r\n", after[target], target)
        self.assertEqual(after["DOS/memo.txt"], MEMO)
        self.assertEqual(sorted(after), sorted(["START/bivt.ini", "DOS/memo.txt",
                                                "DOS/LETTER.txt", "DOS/Letter.txt",
                                                "DOS/letter.txt"]))

if __name__ == "__main__":
    fixtures.main()
