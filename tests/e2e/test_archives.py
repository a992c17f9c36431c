# SPDX-License-Identifier: MIT
"""ShrinkIt archives as drive A: in a real terminal, in the full edition:
the left panel lists the AppleWorks files inside a disk archive (.sdk) and
inside a file archive (.shk) by their DOS names, and F5 converts out of
each with the real converters (to text, and a data base to dBase); F6 out
of the file archive converts, and the delete of its source is refused
with the move's notice. The archives are
left as they were and no private copy is left behind.
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, SOURCE, text_at  # noqa: E402
from tmuxterm import TmuxTerm  # noqa: E402

BIVERT_FULL = os.path.join(BUILD, "bivert-full")
ARCHIVES = os.path.join(SOURCE, "tests", "data", "archives")
LINE = b"This is an AppleWorks v3.0 word processor file."

# left panel A:\DOCS (inside the archive), right panel C:\DOS; adb -> dbf,
# asp -> wk1, awp -> txt, gwp -> txt
BIVT_INI = b"".join(b"%s\r\n" % v for v in (
    b"0", b"2", b"A:\\DOCS", b"C:\\DOS", b"0", b"3", b"2", b"2", b"0", b"0", b"2", b"1", b"2"))


class Archives(unittest.TestCase):
    def setUp(self):
        self.tree = fixtures.Tree()
        self.addCleanup(self.tree.remove)
        self.tree.file("START/bivt.ini", BIVT_INI)
        self.tree.dir("DOS")
        self.tree.dir("tmp")
        self.tree.restamp_dirs()

    def start(self, archive):
        self.archive = self.tree.path(archive)
        shutil.copyfile(os.path.join(ARCHIVES, archive), self.archive)
        with open(self.archive, "rb") as f:
            self.before = f.read()
        env = {"BIVERT_DRIVES": "A=%s;C=%s" % (self.archive, self.tree.root), "TZ": "UTC",
               "TMPDIR": self.tree.path("tmp")}
        self.t = TmuxTerm(env=env, cwd=self.tree.path("START"))
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, " A:\\DOCS ", ready_row=2, program=BIVERT_FULL)
        self.t.send_keys("Tab")

    def current(self, name):
        """Down until `name` is under the bar of the left panel."""
        t = self.t
        t.wait_for(name)
        t.send_keys("Home")
        fixtures.wait_stable(t)
        for _ in range(12):
            if text_at(t, 2, 22, 12) == name:
                return
            t.send_keys("Down")
            fixtures.wait_stable(t)
        self.fail("%r never under the bar" % name)

    def convert(self, shown, dos_name):
        t = self.t
        self.current(shown)
        t.send_keys("F5")
        t.wait_for('Convert "%s" to' % dos_name, row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")

    def made(self):
        """The files made in C:\\DOS, by their names in lower case (the host
        name the target is given follows the source's own)."""
        return sorted(n.lower() for n in os.listdir(self.tree.path("DOS")))

    def read_made(self, name):
        for n in os.listdir(self.tree.path("DOS")):
            if n.lower() == name:
                with open(self.tree.path("DOS", n), "rb") as f:
                    return f.read()
        self.fail("%s not made: %r" % (name, self.made()))

    def finish(self):
        with open(self.archive, "rb") as f:
            self.assertEqual(f.read(), self.before)
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])
        fixtures.quit_bivert(self.t)
        self.assertEqual(fixtures.sanitizer_report(self.t), "")

    def test_out_of_a_disk_archive(self):
        self.start("test-files.sdk")
        self.convert("applew~1 awp", "applew~1.awp")
        self.t.wait_for("applew~1 txt", col=42)
        self.assertEqual(os.listdir(self.tree.path("DOS")), ["AppleWorks Test.txt"])
        self.assertIn(LINE, self.read_made("appleworks test.txt"))
        self.finish()

    def test_out_of_a_file_archive(self):
        self.start("aw-lzw2.shk")
        os.chmod(self.archive, 0o444)  # an archive we may not write
        t = self.t
        self.convert("presidnt adb", "presidnt.adb")
        t.wait_for("presidnt dbf", col=42)
        self.assertIn(self.read_made("presidnt.dbf")[0], (0x03, 0x83))

        # F6: converted, then the source inside the archive (a file we may
        # not write) cannot be deleted
        self.current("aw30test awp")
        t.send_keys("F6")
        t.wait_for('Move "aw30test.awp" to', row=9)
        t.send_keys("Enter")
        t.wait_for("Can't delete")
        t.send_keys("Enter")
        t.wait_gone("Can't delete")
        t.wait_for("aw30test txt", col=42)
        t.wait_for("aw30test awp", col=2)
        self.assertEqual(self.made(), ["aw30test.txt", "presidnt.dbf"])
        self.assertIn(LINE, self.read_made("aw30test.txt"))
        self.finish()


if __name__ == "__main__":
    fixtures.main()
