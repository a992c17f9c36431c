# SPDX-License-Identifier: MIT
"""A disk image as drive A: in a real terminal: the left panel lists the
AppleWorks files inside a ProDOS image by their DOS names, F5 converts one
out to text with the real converter; in a gzipped image (read-only) F6's
delete of the source is refused with the move's notice, the image left as
it was; in a plain ProDOS image a text goes in as AppleWorks and comes back
out equal, and F6 out of the image deletes its source there; a DiskCopy
image takes a text in with its header and tags kept and its checksum made
anew; two shells moving a file each into one image at the same moment
both get their file in. No private copy or working copy is ever left
behind.
"""

import gzip
import os
import shutil
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BIVERT, SOURCE, text_at  # noqa: E402
from tmuxterm import TmuxTerm  # noqa: E402

IMAGE = os.path.join(SOURCE, "tests", "data", "images", "samples-800k.po.gz")
LINE = b"This is an AppleWorks v3.0 word processor file."

# left panel A:\DOCS (inside the image), right panel C:\DOS; awp -> txt
BIVT_INI = b"".join(b"%s\r\n" % v for v in (
    b"0", b"2", b"A:\\DOCS", b"C:\\DOS", b"0", b"3", b"2", b"2", b"0", b"0", b"2", b"1", b"2"))


MEMO = b"Dear reader,\r\nthis is a memo.\r\n"
TAGS = bytes(range(256)) * 75  # 12 bytes for each of 1600 blocks


def diskcopy_sum(data):
    """The DiskCopy 4.2 checksum: each big-endian word added, the sum turned right."""
    s = 0
    for (w,) in struct.iter_unpack(">H", data):
        s = (s + w) & 0xFFFFFFFF
        s = ((s >> 1) | (s << 31)) & 0xFFFFFFFF
    return s


def diskcopy_image(volume, tags):
    """An 800K Apple II DiskCopy 4.2 image of `volume` with `tags`."""
    name = b"Samples"
    header = bytes([len(name)]) + name.ljust(63, b"\0")
    header += struct.pack(">IIII", len(volume), len(tags), diskcopy_sum(volume), 0)
    header += bytes([1, 0x24, 1, 0])
    return header + volume + tags


def prodos_names(image, path):
    """The names in the ProDOS directory at `path` (names split by '/') of
    the volume in the file `image`."""
    with open(image, "rb") as f:
        data = f.read()
    key, names = 2, []
    for part in path.split("/") + [None]:
        names, found, block, first = [], None, key, True
        while block:
            b = data[block * 512:(block + 1) * 512]
            for i in range(1 if first else 0, 13):
                e = b[4 + i * 39:4 + (i + 1) * 39]
                if e[0] >> 4:
                    name = e[1:1 + (e[0] & 15)].decode()
                    names.append(name)
                    if name == part:
                        found = e[0x11] | e[0x12] << 8
            block, first = b[2] | b[3] << 8, False
        if part is not None:
            key = found
    return sorted(names)


class Images(unittest.TestCase):
    def setUp(self):
        self.tree = fixtures.Tree()
        self.addCleanup(self.tree.remove)
        self.tree.file("START/bivt.ini", BIVT_INI)
        self.tree.file("DOS/memo.txt", MEMO)
        self.tree.dir("tmp")
        self.tree.restamp_dirs()

    def start(self, gzipped, diskcopy=False, read_only=False):
        self.image = self.tree.path(
            "samples.image" if diskcopy else "samples.po.gz" if gzipped else "samples.po")
        if gzipped:
            shutil.copyfile(IMAGE, self.image)
        else:
            with gzip.open(IMAGE, "rb") as f, open(self.image, "wb") as out:
                volume = f.read()
                out.write(diskcopy_image(volume, TAGS) if diskcopy else volume)
        with open(self.image, "rb") as f:
            self.before = f.read()
        if read_only:
            os.chmod(self.image, 0o444)
        env = {"BIVERT_DRIVES": "A=%s;C=%s" % (self.image, self.tree.root), "TZ": "UTC",
               "TMPDIR": self.tree.path("tmp")}
        self.t = TmuxTerm(env=env, cwd=self.tree.path("START"))
        self.t.start()
        self.addCleanup(self.t.kill)
        fixtures.start_bivert(self.t, " A:\\DOCS ", ready_row=2)

    def current(self, name, col=2):
        """Down until `name` is under the bar of the panel at `col` (2 left, 42 right)."""
        t = self.t
        t.wait_for(name)
        for _ in range(12):
            if text_at(t, col, 22, 12) == name:
                return
            t.send_keys("Down")
            fixtures.wait_stable(t)
        self.fail("%r never under the bar" % name)

    def test_convert_out_and_move_refused(self):
        self.start(gzipped=True, read_only=True)
        t = self.t
        t.send_keys("Tab")
        t.wait_for("applew~1 awp")
        t.wait_for("aw51te~1 awp")
        self.current("applew~1 awp")

        t.send_keys("F5")
        t.wait_for('Convert "applew~1.awp" to', row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        t.wait_for("applew~1 txt", col=42)
        # the target keeps the file's own name from the image (in the letter
        # case AppleWorks shows it in), with .txt
        made = sorted(set(os.listdir(self.tree.path("DOS"))) - {"memo.txt"})
        self.assertEqual(made, ["AppleWorks Test.txt"])
        with open(self.tree.path("DOS", made[0]), "rb") as f:
            self.assertIn(LINE, f.read())

        # F6: converted, then the source inside the image (a file we may
        # not write) cannot be deleted
        self.current("aw51te~1 awp")
        t.send_keys("F6")
        t.wait_for('Move "aw51te~1.awp" to', row=9)
        t.send_keys("Enter")
        t.wait_for("Can't delete")
        t.wait_for("The disk is write-protected.")  # why, under the four lines
        t.send_keys("Enter")
        t.wait_gone("Can't delete")

        # F7 there: refused the same way
        t.send_keys("F7")
        t.wait_for("Create the directory")
        t.send_text("new")
        t.send_keys("Enter")
        t.wait_for("Can't create the directory")
        t.wait_for("The disk is write-protected.")
        t.send_keys("Enter")
        t.wait_gone("Can't create the directory")
        t.wait_for("aw51te~1 txt", col=42)
        t.wait_for("aw51te~1 awp", col=2)

        with open(self.image, "rb") as f:
            self.assertEqual(f.read(), self.before)
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])

        fixtures.quit_bivert(t)
        self.assertEqual(fixtures.sanitizer_report(t), "")

    def test_text_into_the_image_and_back(self):
        self.start(gzipped=False)
        t = self.t
        # F5 on memo.txt in C:\DOS: into A:\DOCS as an AppleWorks document
        self.current("memo     txt", col=42)
        t.send_keys("F5")
        t.wait_for('Convert "memo.txt" to', row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        t.wait_for("memo     awp", col=2)
        self.assertNotEqual(open(self.image, "rb").read(), self.before)

        # and back out, as text under another name
        t.send_keys("Tab")
        self.current("memo     awp")
        t.send_keys("F5")
        t.wait_for('Convert "memo.awp" to', row=9)
        t.send_text("back")
        t.wait_for("back     .txt", row=10)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        t.wait_for("back     txt", col=42)
        with open(self.tree.path("DOS", "back.txt"), "rb") as f:
            self.assertEqual(f.read(), MEMO)

        # F6 out of the image: converted, and the source in the image deleted
        self.current("memo     awp")
        t.send_keys("F6")
        t.wait_for('Move "memo.awp" to', row=9)
        t.send_text("moved")
        t.send_keys("Enter")
        t.wait_gone('Move "memo.awp"')
        t.wait_for("moved    txt", col=42)
        t.wait_gone("memo     awp")
        with open(self.tree.path("DOS", "moved.txt"), "rb") as f:
            self.assertEqual(f.read(), MEMO)
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])

        fixtures.quit_bivert(t)
        self.assertEqual(fixtures.sanitizer_report(t), "")

    def test_diskcopy_image_written_with_its_checksum(self):
        self.start(gzipped=False, diskcopy=True)
        t = self.t
        self.current("memo     txt", col=42)
        t.send_keys("F5")
        t.wait_for('Convert "memo.txt" to', row=9)
        t.send_keys("Enter")
        t.wait_gone("Convert")
        t.wait_for("memo     awp", col=2)
        fixtures.quit_bivert(t)
        self.assertEqual(fixtures.sanitizer_report(t), "")

        with open(self.image, "rb") as f:
            after = f.read()
        self.assertNotEqual(after, self.before)
        size, tag_size, stored = struct.unpack(">III", after[64:76])
        self.assertEqual((size, tag_size), (1600 * 512, len(TAGS)))
        self.assertEqual(after[:64], self.before[:64])
        self.assertEqual(after[84 + size:], TAGS)
        self.assertEqual(stored, diskcopy_sum(after[84:84 + size]))
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])


    def test_two_shells_moving_into_one_image_at_once_both_get_their_file_in(self):
        self.tree.file("START2/bivt.ini", BIVT_INI)
        self.image = self.tree.path("samples.po")
        with gzip.open(IMAGE, "rb") as f, open(self.image, "wb") as out:
            out.write(f.read())
        env = {"BIVERT_DRIVES": "A=%s;C=%s" % (self.image, self.tree.root), "TZ": "UTC",
               "TMPDIR": self.tree.path("tmp")}
        for round in range(3):
            for n in ("one%d" % round, "two%d" % round):
                self.tree.file("DOS/%s.txt" % n, MEMO)
        for start in ("START", "START2"):
            t = TmuxTerm(env=env, cwd=self.tree.path(start))
            t.start()
            self.addCleanup(t.kill)
            fixtures.start_bivert(t, " A:\\DOCS ", ready_row=2)
            if start == "START":
                first = t
            else:
                second = t
        for round in range(3):
            names = ["one%d" % round, "two%d" % round]
            for t, n in zip((first, second), names):
                self.t = t
                t.send_keys("Home")
                self.current("%-8s txt" % n, col=42)
                t.send_keys("F6")
                t.wait_for('Move "%s.txt" to' % n, row=9)
            first.send_keys("Enter")
            second.send_keys("Enter")
            for t, n in zip((first, second), names):
                t.wait_gone('Move "%s.txt"' % n)
                t.wait_gone("Moving")
            for n in names:
                # moved: in the image and gone from C:\DOS; never one without the other
                inside = n.upper() in prodos_names(self.image, "DOCS")
                self.assertTrue(inside, n)
                self.assertNotEqual(inside, os.path.exists(self.tree.path("DOS", n + ".txt")), n)
        left = [n for n in os.listdir(self.tree.root) if ".bivert-" in n]
        self.assertEqual(left, [])
        self.assertEqual(os.listdir(self.tree.path("tmp")), [])
        for t in (first, second):
            fixtures.quit_bivert(t)
            self.assertEqual(fixtures.sanitizer_report(t), "")

if __name__ == "__main__":
    fixtures.main()
