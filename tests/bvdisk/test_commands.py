# SPDX-License-Identifier: MIT
"""bvdisk's disk and archive commands through the program itself: what
they list, read and write, their errors and exit statuses."""

import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apple_listing  # noqa: E402
from bvdisk_util import DATA, bvdisk, copy_data, scratch  # noqa: E402

SAMPLES = os.path.join(DATA, "images", "samples-800k.po.gz")
DOS = os.path.join(DATA, "images", "dos-files.do.gz")
ARCHIVE = os.path.join(DATA, "archives", "aw-lzw2.shk")
AWP = os.path.join(DATA, "appleworks", "aw30test.awp")


class Listing(unittest.TestCase):
    def test_ls_lists_what_an_independent_reader_finds(self):
        r = bvdisk("ls", "-R", "--json", SAMPLES)
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = [json.loads(line) for line in r.stdout.decode().splitlines()]
        files = {e["stored_name"] and e["path"].upper().replace(" ", ".")
                 for e in listed if not e["directory"]}
        expected = {p.upper() for p, _ in apple_listing.files(SAMPLES)}
        self.assertEqual(files, expected)
        awp = next(e for e in listed if e["path"] == "DOCS/AppleWorks Test")
        self.assertEqual((awp["type"], awp["file_type"], awp["size"]), ("AWP", 0x1A, 2214))

    def test_long_listing_gives_both_type_names_on_dos33(self):
        r = bvdisk("ls", "-l", DOS)
        self.assertEqual(r.returncode, 0, r.stderr)
        line = next(l for l in r.stdout.decode().splitlines() if l.endswith("ANIMALSFILE"))
        self.assertTrue(line.startswith("T TXT"), line)

    def test_one_file_and_a_directory_by_path(self):
        r = bvdisk("ls", ARCHIVE + ":docs")  # letter case as ProDOS ignores it
        self.assertEqual(r.stdout.decode().split(), ["DOCS/PRESIDNT", "DOCS/AW30TEST"])
        r = bvdisk("ls", "-l", ARCHIVE + ":DOCS/AW30TEST")
        self.assertIn("AWP", r.stdout.decode())

    def test_errors(self):
        cases = [
            (["ls", "/nonexistent.po"], 1, "no such file"),
            (["ls", SAMPLES + ":NOPE/THERE"], 1, "no such file or directory"),
            (["ls", os.path.join(DATA, "images", "README.md")], 1, "no disk image"),
            (["ls"], 2, "needs"),
            (["ls", "--frobnicate", SAMPLES], 2, "unknown option"),
            (["frobnicate"], 2, "unknown command"),
        ]
        for args, status, words in cases:
            r = bvdisk(*args)
            self.assertEqual(r.returncode, status, args)
            self.assertIn(words, r.stderr.decode(), args)
            self.assertEqual(len(r.stderr.decode().splitlines()), 1, args)

    def test_a_fifo_is_refused_at_once(self):
        # no writer will ever come: opening it must not wait for one
        d = scratch(self)
        fifo = os.path.join(d, "pipe.po")
        os.mkfifo(fifo)
        image = os.path.join(d, "disk.po")
        self.assertEqual(bvdisk("new", "prodos", "140K", image).returncode, 0)
        for args in (["ls", fifo], ["check", fifo], ["ls", fifo + ":X"], ["put", image, fifo]):
            r = bvdisk(*args, timeout=10)
            self.assertEqual(r.returncode, 1, args)
            self.assertEqual(len(r.stderr.decode().splitlines()), 1, (args, r.stderr))


    def test_names_reach_the_terminal_without_their_control_codes(self):
        # a name on a disk someone else made may carry escape sequences
        d = scratch(self)
        image = os.path.join(d, "esc.po")
        with open(os.path.join(d, "AAAAAAAAAAAA"), "w") as f:
            f.write("x")
        self.assertEqual(bvdisk("new", "prodos", "140K", image).returncode, 0)
        self.assertEqual(bvdisk("put", image, os.path.join(d, "AAAAAAAAAAAA")).returncode, 0)
        with open(image, "r+b") as f:
            data = f.read()
            f.seek(data.index(b"AAAAAAAAAAAA"))
            f.write(b"\x1b[2J\x1b]0;X\x07\x9b")
        for args in (["ls", image], ["ls", "-l", image],
                     ["export", "-v", "--raw", image, "-o", os.path.join(d, "out")]):
            r = bvdisk(*args)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(b"?[2J?]0;X??", r.stdout, args)
            self.assertNotIn(b"\x1b", r.stdout + r.stderr, args)
        # the JSON listing keeps the name whole, escaped
        r = bvdisk("ls", "--json", image)
        self.assertIn("\x1b[2J", json.loads(r.stdout)["stored_name"])


class Getting(unittest.TestCase):
    def test_a_file_to_stdout_and_to_a_host_file(self):
        with open(AWP, "rb") as f:
            original = f.read()
        r = bvdisk("get", ARCHIVE + ":DOCS/AW30TEST", "-")
        self.assertEqual((r.returncode, r.stdout), (0, original))
        d = scratch(self)
        target = os.path.join(d, "letter.awp")
        self.assertEqual(bvdisk("get", ARCHIVE + ":DOCS/AW30TEST", target).returncode, 0)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), original)
        # never over a file that is there, unless asked
        r = bvdisk("get", ARCHIVE + ":MATHQUIZ", target)
        self.assertEqual(r.returncode, 1)
        self.assertIn("exists", r.stderr.decode())
        with open(target, "rb") as f:
            self.assertEqual(f.read(), original)
        self.assertEqual(bvdisk("get", "-f", ARCHIVE + ":MATHQUIZ", target).returncode, 0)

    def test_a_tree_into_a_folder_with_safe_names(self):
        d = scratch(self)
        r = bvdisk("get", "-R", SAMPLES, d)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(d, "DOCS", "AppleWorks Test.AWP")))
        # a Binary II name holding '/' and control characters stays one name in DEST
        r = bvdisk("get", "-R", os.path.join(DATA, "archives", "Samples.BXY"), d)
        self.assertEqual(r.returncode, 0, r.stderr)
        names = os.listdir(d)
        self.assertIn("Teach “test” _ †example", names)
        for top, dirs, files in os.walk(d):
            self.assertTrue(os.path.realpath(top).startswith(os.path.realpath(d)))

    def test_nothing_lands_outside_dest(self):
        # a folder of DEST that is a link to elsewhere is not followed
        d, elsewhere = scratch(self), scratch(self)
        os.symlink(elsewhere, os.path.join(d, "DOCS"))
        r = bvdisk("get", "-R", SAMPLES, d)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot make the folder", r.stderr.decode())
        self.assertEqual(os.listdir(elsewhere), [])

    def test_a_directory_needs_R_and_a_damaged_file_fails(self):
        r = bvdisk("get", SAMPLES + ":DOCS", scratch(self))
        self.assertEqual(r.returncode, 1)
        self.assertIn("-R", r.stderr.decode())
        r = bvdisk("get", os.path.join(DATA, "archives", "aw-bzip2.shk") + ":MATHQUIZ", "-")
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertIn("bzip2", r.stderr.decode())


class Writing(unittest.TestCase):
    def setUp(self):
        self.d = scratch(self)
        self.image = os.path.join(self.d, "disk.po")
        self.assertEqual(bvdisk("new", "prodos", "140K", self.image).returncode, 0)

    def names(self, where=""):
        r = bvdisk("ls", "-l", self.image + (":" + where if where else ""))
        self.assertEqual(r.returncode, 0, r.stderr)
        return [l.split()[0] + " " + l.split("  ")[-1].strip() for l in r.stdout.decode().splitlines()]

    def test_put_mkdir_mv_rm_and_check(self):
        shutil.copy(AWP, os.path.join(self.d, "Letter To Mom.awp"))
        with open(os.path.join(self.d, "notes.txt"), "w") as f:
            f.write("hello\n")
        self.assertEqual(bvdisk("mkdir", self.image + ":LETTERS").returncode, 0)
        r = bvdisk("put", self.image + ":LETTERS", os.path.join(self.d, "Letter To Mom.awp"),
                   os.path.join(self.d, "notes.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        # the type from the extension, AppleWorks letter case in the aux type
        self.assertEqual(self.names("LETTERS"), ["AWP LETTERS/Letter To Mom",
                                                 "BIN LETTERS/NOTES.TXT"])
        r = bvdisk("get", self.image + ":LETTERS/Letter To Mom", "-")
        with open(AWP, "rb") as f:
            self.assertEqual(r.stdout, f.read())
        r = bvdisk("put", "--type", "TXT", "--aux", "$0000", self.image,
                   os.path.join(self.d, "notes.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("TXT NOTES.TXT", self.names())
        self.assertEqual(bvdisk("mv", self.image + ":LETTERS/Letter To Mom", "Old Letter")
                         .returncode, 0)
        self.assertIn("AWP LETTERS/Old Letter", self.names("LETTERS"))
        self.assertEqual(bvdisk("rm", self.image + ":LETTERS/Old Letter",
                                self.image + ":LETTERS/NOTES.TXT").returncode, 0)
        self.assertEqual(bvdisk("rm", self.image + ":LETTERS").returncode, 0)
        self.assertEqual(self.names(), ["TXT NOTES.TXT"])
        r = bvdisk("check", self.image)
        self.assertEqual((r.returncode, r.stdout.decode().strip()),
                         (0, self.image + ": no problems found"))

    def test_errors_leave_the_image_as_it_was(self):
        notes = os.path.join(self.d, "notes.txt")
        with open(notes, "w") as f:
            f.write("hello\n")
        self.assertEqual(bvdisk("put", self.image, notes).returncode, 0)
        with open(self.image, "rb") as f:
            before = f.read()
        readonly = os.path.join(self.d, "ro")
        # kinds never written: a track image, a disk archive, a 2IMG marked locked
        copy_data(readonly, "images/IIgs-clean-init.woz.gz", "archives/dirtest.sdk",
                  "images/prodos-disk.2mg")
        cases = [
            (["put", self.image, notes], "is there already"),            # a name clash
            (["put", self.image, notes, "/nonexistent"], "No such file"),
            (["put", self.image + ":NODIR", notes], "no such file"),
            (["mkdir", self.image + ":NOTES.TXT"], "taken"),
            (["rm", self.image + ":NOPE"], "no such file"),
            (["mv", self.image + ":NOPE", "X"], "no such file"),
            (["rm", "/nonexistent.po:X"], "no such file"),
        ] + [(["put", os.path.join(readonly, n), notes], "write-protected")
             for n in ("IIgs-clean-init.woz.gz", "dirtest.sdk", "prodos-disk.2mg")]
        for args, words in cases:
            r = bvdisk(*args)
            self.assertEqual(r.returncode, 1, (args, r.stderr))
            self.assertIn(words, r.stderr.decode(), args)
        # the image's own top directory, as when the colon is forgotten
        for args in (["rm", self.image, "NOTES.TXT"], ["rm", self.image + ":"],
                     ["mv", self.image, "X"]):
            r = bvdisk(*args)
            self.assertEqual(r.returncode, 2, (args, r.stderr))
            self.assertIn(self.image + ": give the path of a file or directory in it, as IMAGE:PATH",
                          r.stderr.decode(), args)
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.d)), ["disk.po", "notes.txt", "ro"])


    def test_a_shrinkit_archive_made_blank_and_written(self):
        shk = os.path.join(self.d, "new.shk")
        self.assertEqual(bvdisk("new", "nufx", "0", shk).returncode, 0)
        self.assertEqual(bvdisk("mkdir", shk + ":DOCS").returncode, 0)
        r = bvdisk("put", shk + ":DOCS", AWP)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(bvdisk("ls", "-R", shk).stdout.decode().split(), ["DOCS/", "DOCS/aw30test"])
        with open(AWP, "rb") as f:
            self.assertEqual(bvdisk("get", shk + ":DOCS/aw30test", "-").stdout, f.read())
        if shutil.which("nulib2"):
            r = subprocess.run(["nulib2", "-p", shk, "DOCS:AW30TEST"], capture_output=True)
            with open(AWP, "rb") as f:
                self.assertEqual(r.stdout, f.read())


    def test_a_dos33_disk_made_blank_takes_text_and_refuses_appleworks(self):
        do = os.path.join(self.d, "new.do")
        self.assertEqual(bvdisk("new", "dos33", "140K", do).returncode, 0)
        notes = os.path.join(self.d, "notes.gwp")
        with open(notes, "wb") as f:
            f.write(b"one\rtwo\r")
        r = bvdisk("put", do, notes)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(apple_listing.files(do), [("NOTES", 0x04)])
        # each refusal says what a DOS 3.3 disk lacks, not that it is read-only
        for args, said in ((["put", do, AWP], "AppleWorks files need a ProDOS disk"),
                           (["mkdir", do + ":DOCS"], "a DOS 3.3 disk has no directories")):
            r = bvdisk(*args)
            self.assertEqual(r.returncode, 1)
            self.assertIn(said, r.stderr.decode())
            self.assertNotIn("write-protected", r.stderr.decode())
        self.assertEqual(bvdisk("check", do).returncode, 0)


class NewAndCheck(unittest.TestCase):
    def test_every_blank_kind_opens_and_checks_clean(self):
        d = scratch(self)
        cases = [("prodos", "140K", "a.po", 143360), ("prodos", "800K", "b.2mg", 819264),
                 ("prodos", "800K", "c.dc", 819284), ("prodos", "32M", "d.po", 65535 * 512),
                 ("dos33", "140K", "e.do", 143360), ("nufx", "0", "f.shk", 48)]
        for kind, size, name, length in cases:
            path = os.path.join(d, name)
            r = bvdisk("new", kind, size, path)
            self.assertEqual(r.returncode, 0, (name, r.stderr))
            self.assertEqual(os.path.getsize(path), length, name)
            r = bvdisk("check", path)
            self.assertEqual(r.returncode, 0, (name, r.stdout, r.stderr))
            self.assertEqual(bvdisk("ls", path).stdout, b"", name)
        self.assertEqual(apple_listing.files(os.path.join(d, "e.do")), [])
        self.assertEqual(apple_listing.files(os.path.join(d, "a.po")), [])
        for args in (["prodos", "140K", os.path.join(d, "a.po")],):
            r = bvdisk("new", *args)
            self.assertEqual(r.returncode, 1)
            self.assertIn("exists", r.stderr.decode())
        for args in (["prodos", "12", "x.po"], ["dos33", "800K", "x.do"],
                     ["prodos", "140K", "x.dc"], ["nufx", "0", "x.po"], ["cpm", "140K", "x"]):
            self.assertEqual(bvdisk("new", *args, cwd=d).returncode, 2, args)

    def test_check_reads_a_dos32_bit_map_as_dos32_keeps_it(self):
        # 13 sectors a track: each track's bits stand left-justified in its word
        for name in ("dos32-master.d13.gz", "dos32-smallfiles.woz.gz"):
            r = bvdisk("check", os.path.join(DATA, "images", name))
            self.assertEqual((r.returncode, r.stdout.decode()),
                             (0, os.path.join(DATA, "images", name) + ": no problems found\n"))

    def test_check_finds_what_a_damaged_volume_lost(self):
        d = scratch(self)
        bad = os.path.join(d, "bad.po")
        shutil.copy(os.path.join(DATA, "images", "simple-dir-test.po"), bad)
        with open(bad, "r+b") as f:  # the bit map marks blocks 0 to 15 free
            f.seek(6 * 512)
            f.write(b"\xff\xff")
        r = bvdisk("check", bad)
        self.assertEqual(r.returncode, 1)
        self.assertIn("block 2 is in use (by / (directory)) but the bit map marks it free",
                      r.stdout.decode())
        r = bvdisk("check", os.path.join(DATA, "archives", "aw-bzip2.shk"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("bzip2", r.stdout.decode())
        # a .bxy whose ShrinkIt master header fails its CRC (nulib2 refuses it
        # too): named as damaged, while its records are still listed
        bxy = os.path.join(d, "bad.bxy")
        shutil.copy(os.path.join(DATA, "archives", "Samples.BXY"), bxy)
        with open(bxy, "r+b") as f:  # a date in the master header
            f.seek(128 + 20)
            f.write(bytes([f.read(1)[0] ^ 1]))
        if shutil.which("nulib2"):
            self.assertNotEqual(subprocess.run(["nulib2", "-t", bxy],
                                               capture_output=True).returncode, 0)
        r = bvdisk("check", bxy)
        self.assertEqual(r.returncode, 1)
        self.assertIn(bxy + ": the archive's master header is damaged\n", r.stdout.decode())
        self.assertIn("AppleWorks Test", bvdisk("ls", bxy).stdout.decode())
        r = bvdisk("check", os.path.join(DATA, "images", "nonsense.do.gz"))
        self.assertEqual(r.returncode, 1)
        # an image cut short whose files all lie in the part that is left
        cut = os.path.join(d, "cut.po")
        shutil.copy(os.path.join(DATA, "images", "simple-dir-test.po"), cut)
        os.truncate(cut, 140 * 512)
        r = bvdisk("check", cut)
        self.assertEqual(r.returncode, 1)
        self.assertIn("the image holds 140 of the volume's 280 blocks", r.stdout.decode())


if __name__ == "__main__":
    unittest.main()
