# SPDX-License-Identifier: MIT
"""A DOS 3.3 disk as drive A: in a real terminal, the disk stored in
ProDOS sector order as another tool makes it: F5 converts its text file out
with the real converter, a text goes in as a DOS 3.3 text file (read here
by a reader of the tests' own, from the published layout), and a
conversion into an AppleWorks file is refused before its converter runs,
the notice saying why, the disk left as it was. No private copy or working
copy is left behind."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BUILD, SOURCE, text_at  # noqa: E402
from tmuxterm import TmuxTerm  # noqa: E402

BIVERT_FULL = os.path.join(BUILD, "bivert-full")
DOS_IMAGE = os.path.join(SOURCE, "tests", "data", "images", "simple-sparse.do")
WP = os.path.join(SOURCE, "tests", "data", "dos", "tika-test51.wp")

# Each ProDOS block of a track holds these two DOS sectors, in this order.
HALVES = [(0, 14), (13, 12), (11, 10), (9, 8), (7, 6), (5, 4), (3, 2), (1, 15)]

# left A:\ (the disk), right C:\DOS; gwp -> txt, txt -> gwp, wp -> awp
BIVT_INI = b"".join(b"%s\r\n" % v for v in (
    b"0", b"2", b"A:\\", b"C:\\DOS", b"0", b"3", b"2", b"2", b"0", b"0", b"3", b"1", b"2"))

MEMO = b"Dear reader,\r\nthis is a memo.\r\n"


def prodos_order(dos):
    po = bytearray(len(dos))
    for t in range(35):
        for k, halves in enumerate(HALVES):
            for h, s in enumerate(halves):
                at = (t * 16 + s) * 256
                po[(t * 8 + k) * 512 + h * 256:(t * 8 + k) * 512 + (h + 1) * 256] = dos[at:at + 256]
    return bytes(po)


def dos_order(po):
    dos = bytearray(len(po))
    for t in range(35):
        for k, halves in enumerate(HALVES):
            for h, s in enumerate(halves):
                at = (t * 8 + k) * 512 + h * 256
                dos[(t * 16 + s) * 256:(t * 16 + s + 1) * 256] = po[at:at + 256]
    return bytes(dos)


def dos33_files(volume):
    """{name: (type byte, data sectors joined)} of a DOS-order volume: the
    VTOC at track 17 sector 0, its catalog chain, each file's T/S lists."""
    def sector(t, s):
        return volume[(t * 16 + s) * 256:(t * 16 + s + 1) * 256]
    files = {}
    vtoc = sector(17, 0)
    t, s = vtoc[1], vtoc[2]
    while t:
        c = sector(t, s)
        for k in range(7):
            e = c[0x0B + 35 * k:0x0B + 35 * (k + 1)]
            if e[0] == 0:
                return files
            if e[0] == 0xFF:
                continue
            name = bytes(b & 0x7F for b in e[3:33]).decode().rstrip()
            data, lt, ls = b"", e[0], e[1]
            while lt:
                lst = sector(lt, ls)
                for p in range(122):
                    dt, ds = lst[0x0C + 2 * p], lst[0x0D + 2 * p]
                    data += sector(dt, ds) if dt else bytes(256)
                lt, ls = lst[1], lst[2]
            files[name] = (e[2], data)
        t, s = c[1], c[2]
    return files


class Dos33Disk(unittest.TestCase):
    def setUp(self):
        self.tree = fixtures.Tree()
        self.addCleanup(self.tree.remove)
        self.tree.file("START/bivt.ini", BIVT_INI)
        self.tree.file("DOS/memo.txt", MEMO)
        with open(WP, "rb") as f:
            self.tree.file("DOS/letter.wp", f.read())
        self.tree.dir("tmp")
        self.tree.restamp_dirs()
        with open(DOS_IMAGE, "rb") as f:
            self.tree.file("dos33.po", prodos_order(f.read()))
        self.image = self.tree.path("dos33.po")
        env = {"BIVERT_DRIVES": "A=%s;C=%s" % (self.image, self.tree.root), "TZ": "UTC",
               "TMPDIR": self.tree.path("tmp")}
        self.t = TmuxTerm(env=env, cwd=self.tree.path("START"))
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, " A:\\ ", ready_row=2, program=BIVERT_FULL)

    def current(self, name, col=2):
        """Down until `name` is under the bar of the panel at `col` (2 left, 42 right)."""
        t = self.t
        t.wait_for(name)
        for _ in range(20):
            if text_at(t, col, 22, 12) == name:
                return
            t.send_keys("Down")
            fixtures.wait_stable(t)
        self.fail("%r never under the bar:\n%s" % (name, t.text()))

    def test_out_of_and_into_a_dos33_disk_in_prodos_order(self):
        t = self.t
        # F5 on the DOS 3.3 text file: out as DOS text, read in the right order
        t.send_keys("Tab")
        self.current("txtsma~1 gwp")
        t.send_keys("F5")
        t.wait_for('Convert "txtsma~1.gwp" to', row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        made = sorted(set(os.listdir(self.tree.path("DOS"))) - {"memo.txt", "letter.wp"})
        self.assertEqual(len(made), 1, made)
        with open(self.tree.path("DOS", made[0]), "rb") as f:
            self.assertEqual(f.read(), b"HELLO, WORLD!\r\nGOODBYE.\r\n")

        # F5 on memo.txt: into the disk as the DOS 3.3 text file MEMO
        t.send_keys("Tab")
        self.current("memo     txt", col=42)
        t.send_keys("F5")
        t.wait_for('Convert "memo.txt" to', row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        t.wait_for("memo     gwp", col=2)
        with open(self.image, "rb") as f:
            written = f.read()
        files = dos33_files(dos_order(written))
        self.assertIn("MEMO", files)
        kind, data = files["MEMO"]
        self.assertEqual(kind, 0x00)  # T, unlocked
        self.assertEqual(data.rstrip(b"\0"),
                         bytes(b | 0x80 for b in b"Dear reader,\rthis is a memo.\r"))
        self.assertIn("TXT SMALL", files)  # the others stay where they were

        # F5 on letter.wp into an AppleWorks file: refused before it runs
        t.send_keys("Home")
        self.current("letter   wp ", col=42)
        t.send_keys("F5")
        t.wait_for('Convert "letter.wp" to', row=9)
        t.send_keys("Enter")
        t.wait_for("Can't convert")
        t.wait_for("AppleWorks files need a ProDOS disk.")
        t.send_keys("Enter")
        t.wait_gone("Can't convert")
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(), written)
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])
        self.assertEqual(sorted(n for n in os.listdir(self.tree.root) if ".bivert-" in n), [])

        fixtures.quit_bivert(t)
        self.assertEqual(fixtures.sanitizer_report(t), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
