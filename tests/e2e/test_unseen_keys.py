# SPDX-License-Identifier: MIT
"""Keys the user cannot see the effect of never act: keys typed while a
converter runs are thrown away (Esc stops it, with the usual notice, and
nothing it half wrote stays), and keys typed while the terminal is too
small for the screen are thrown away as well. A slow converter stands in
beside a copy of bivert.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, text_at  # noqa: E402
from test_convert import BIVT_INI, active_is, sample_awp  # noqa: E402

SLOW = os.path.join(BUILD, "bivert_slowconv")
MEMO = b"Dear reader,\r\nthis is a memo.\r\n"


class Tree(fixtures.Tree):
    """START/bivt.ini (left C:\\APPLE, right C:\\DOS, awp -> txt), two
    AppleWorks files, a memo, and a copy of bivert in BIN/ with the slow
    converter beside it as awp2txt."""

    def __init__(self, target_before=None):
        super().__init__()
        self.awp = sample_awp()
        self.file("START/bivt.ini", BIVT_INI)
        self.file("APPLE/letter.awp", self.awp)
        self.file("APPLE/other.awp", self.awp)
        self.file("DOS/memo.txt", MEMO)
        if target_before is not None:
            self.file("DOS/letter.txt", target_before)
        self.program = fixtures.copy_of_bivert(self.path("BIN"), {"awp2txt": SLOW})
        self.restamp_dirs()

    def contents(self):
        """Every file under APPLE and DOS, hidden ones too, with its bytes."""
        out = {}
        for top in ("APPLE", "DOS"):
            for name in os.listdir(self.path(top)):
                with open(self.path(top, name), "rb") as f:
                    out[top + "/" + name] = f.read()
        return out


class UnseenKeys(unittest.TestCase):
    def start(self, tree, seconds=None, cols=80, rows=25):
        self.tree = tree
        self.addCleanup(tree.remove)
        env = {} if seconds is None else {"BIVERT_SLOW_SECONDS": str(seconds)}
        self.t = fixtures.bivert_term(tree, "START", cols=cols, rows=rows, env=env)
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, "memo     txt", program=tree.program)
        self.t.wait_for(" C:\\APPLE ", row=2)
        t = self.t
        t.send_keys("Tab")
        t.wait_until(lambda: active_is(t, 0), what="the left panel active")
        t.send_keys("Down")
        t.wait_until(lambda: text_at(t, 2, 22, 12) == "letter   awp", what="letter.awp current")

    def converter(self):
        bivert = self.t.program_pid("bivert")
        return self.t.wait_until(lambda: fixtures.child_pid(bivert, "awp2txt"),
                                 what="the converter running")

    def test_keys_typed_while_converting_are_thrown_away(self):
        self.start(Tree(), seconds=3)
        t = self.t
        before = self.tree.contents()
        t.send_keys("F5")
        t.wait_for('Convert "letter.awp" to', row=9)
        t.send_keys("Enter")
        t.wait_for("Converting")
        self.converter()
        # Down to other.awp, delete it, confirm: none of it may happen.
        t.send_keys("Down", "F8", "Enter")
        t.wait_for("letter   txt", row=5, col=42, timeout=30)
        t.wait_gone("Converting")
        fixtures.wait_stable(t)
        self.assertNotIn("Do you wish to delete", t.text())
        self.assertEqual(text_at(t, 2, 22, 12), "letter   awp", "the cursor stays")
        after = self.tree.contents()
        self.assertEqual(after.pop("DOS/letter.txt"), self.tree.awp)  # the slow copy
        self.assertEqual(after, before)

    def test_esc_stops_the_converter_and_keeps_what_was_there(self):
        for key, prompt, progress, notice, target_before in (
                ("F5", 'Convert "letter.awp" to', "Converting", "Can't convert", None),
                # (A converter refuses an existing target before it starts,
                # so both runs begin with none; memo.txt stands beside it.)
                ("F6", 'Move "letter.awp" to', "Moving", "Can't move", None)):
            with self.subTest(notice):
                self.start(Tree(target_before))
                t = self.t
                before = self.tree.contents()
                t.send_keys(key)
                t.wait_for(prompt, row=9)
                t.send_keys("Enter")
                t.wait_for(progress)
                converter = self.converter()
                t.send_keys("Escape")
                t.wait_for(notice, timeout=10)  # long before the converter's 30 s
                t.wait_for('"letter.awp"')
                t.wait_for('"letter.txt"')
                self.assertFalse(fixtures.running(converter))
                self.assertEqual(self.tree.contents(), before, "nothing added, nothing changed")
                t.send_keys("Enter")
                t.wait_gone(notice)
                fixtures.wait_stable(t)
                self.assertEqual(self.tree.contents(), before)
                self.t.kill()
                self.tree.remove()

    def test_esc_in_a_selection_run_starts_no_other_file(self):
        self.start(Tree())
        t = self.t
        before = self.tree.contents()
        for i in range(2):
            t.send_keys("IC")
            t.wait_for("%d selected file%s" % (i + 1, "s" if i else ""), row=22)
        t.send_keys("F5")
        t.wait_for("You have selected 2 files")
        t.send_keys("Enter")
        t.wait_for("Converting")
        first = self.converter()
        t.send_keys("Escape")
        t.wait_for("Can't convert", timeout=10)
        t.wait_for('"letter.awp"')
        self.assertFalse(fixtures.running(first))
        t.send_keys("Enter")
        t.wait_gone("Can't convert")
        fixtures.wait_stable(t)
        self.assertNotIn("Converting", t.text())
        self.assertIsNone(fixtures.child_pid(t.program_pid("bivert"), "awp2txt"))
        self.assertIn("2 selected files", t.row(22), "both stay selected")
        self.assertEqual(self.tree.contents(), before)

    def test_keys_typed_into_a_terminal_too_small_are_thrown_away(self):
        self.start(Tree())
        t = self.t
        before = self.tree.contents()
        fixtures.wait_stable(t)
        screen = screen_but_running_line(t)
        t.resize(60, 20)
        t.wait_for("80x25")
        t.send_keys("Escape", "Tab", "Down", "F8", "Enter")
        t.send_keys("F8", "Enter", "F9")  # F9 would leave the menu bar open
        t.resize(80, 25)
        t.wait_for("memo     txt", row=5, col=42)
        fixtures.wait_stable(t)
        self.assertEqual(screen_but_running_line(t), screen, "the same screen, the same cursor")
        self.assertEqual(self.tree.contents(), before)


def screen_but_running_line(t):
    return [row for y, row in enumerate(fixtures.cells(t)) if y != 23]

if __name__ == "__main__":
    fixtures.main()
