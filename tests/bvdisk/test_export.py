# SPDX-License-Identifier: MIT
"""bvdisk export over the test data's images and archives: every AppleWorks
and text file an independent listing finds is in the report, what it
converted equals the converter run by hand on the file, the output is the
same at any -j, a run killed half-way and started again ends as a whole
run does, nothing is replaced, damage is reported and the run goes on; and
import then export gives back the same words and values."""

import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apple_listing  # noqa: E402
from bvdisk_util import (BVDISK, DATA, ENV, REPORT, bvdisk, converter, copy_data,  # noqa: E402
                         report, scratch, tree)

DATA_TYPES = {0x1A: "awp", 0x19: "adb", 0x1B: "asp", 0x04: "gwp"}
CONVERTERS = {"awp": "awp2txt", "adb": "adb2dbf", "asp": "asp2wk1", "gwp": "gwp2txt"}
FINAL = {"converted", "converted with losses", "refused", "skipped"}


def same_name(a, b):
    """Names as AppleWorks shows them against names as stored."""
    return a.upper().replace(" ", ".") == b.upper().replace(" ", ".")


def make_collection(root):
    """The test data's images and archives, an archive inside a ProDOS image
    and a damaged image, in a folder of folders."""
    images = sorted(glob.glob(os.path.join(DATA, "images", "*.*[!d]")))
    archives = sorted(p for p in glob.glob(os.path.join(DATA, "archives", "*"))
                      if not p.endswith((".md", ".py")))
    copy_data(os.path.join(root, "images"), *[os.path.relpath(p, DATA) for p in images])
    copy_data(os.path.join(root, "archives"), *[os.path.relpath(p, DATA) for p in archives])
    nested = os.path.join(root, "nested.po")
    assert bvdisk("new", "prodos", "800K", nested).returncode == 0
    assert bvdisk("put", "--type", "LBR", "--aux", "$8002", nested,
                  os.path.join(DATA, "archives", "aw-lzw2.shk")).returncode == 0
    with open(os.path.join(root, "broken.shk"), "wb") as f:
        with open(os.path.join(DATA, "archives", "aw-lzw2.shk"), "rb") as a:
            f.write(a.read()[:60])


def export(sources, out, *options, timeout=240):
    return bvdisk("export", *sources, "-o", out, *options, timeout=timeout)


class Export(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = __import__("tempfile").mkdtemp(prefix="bvdisk-export-")
        cls.collection = os.path.join(cls.dir, "collection")
        make_collection(cls.collection)
        cls.out = os.path.join(cls.dir, "out8")
        cls.run8 = export([cls.collection], cls.out, "-j", "8")
        cls.lines = report(cls.out)
        cls.by_key = {(l["source"], l["path"]): l for l in cls.lines}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def source(self, *parts):
        return os.path.join(self.collection, *parts)

    def test_a_run_prints_the_summary_only_and_fails_on_damage(self):
        self.assertEqual(self.run8.returncode, 1)  # refused files and damaged containers
        self.assertEqual(self.run8.stderr, b"")
        table = self.run8.stdout.decode().splitlines()
        self.assertEqual(table[0].split(), ["kind", "found", "converted", "with", "losses",
                                            "refused", "skipped"])
        awp = next(l.split() for l in table if l.startswith("awp "))
        found = sum(1 for l in self.lines if l["kind"] == "awp")
        self.assertEqual(int(awp[1]), found)

    def test_every_file_of_the_images_is_in_the_report(self):
        checked = 0
        for path in sorted(glob.glob(self.source("images", "*"))):
            listed = apple_listing.files(path)
            if listed is None or self.by_key[(path, "")]["result"] == "damaged":
                continue  # a track image, or one bvdisk rightly refuses (nonsense.do.gz)
            reported = [l for l in self.lines if l["source"] == path and l["path"]]
            for name, ftype in listed:
                # DOS 3.3 names keep their case ("CASE TEST" and "case test" are two)
                hits = [l for l in reported if l["path"] == name] or \
                    [l for l in reported if same_name(l["path"], name)]
                self.assertEqual(len(hits), 1, (path, name))
                if ftype in DATA_TYPES:
                    self.assertEqual(hits[0]["kind"], DATA_TYPES[ftype], (path, name))
                    self.assertIn(hits[0]["result"], FINAL, hits[0])
                    checked += 1
        self.assertGreater(checked, 20)

    @unittest.skipUnless(shutil.which("nulib2"), "nulib2 is not installed")
    def test_every_file_of_the_archives_is_in_the_report(self):
        checked = 0
        for path in sorted(glob.glob(self.source("archives", "*.shk")) +
                           glob.glob(self.source("archives", "*.BXY"))):
            listing = subprocess.run(["nulib2", "-v", path], capture_output=True, text=True)
            names = subprocess.run(["nulib2", "-t", path], capture_output=True,
                                   text=True).stdout.splitlines()
            rows = [l for l in listing.stdout.splitlines()[4:] if l.startswith(" ") and "$" in l]
            self.assertEqual(len(rows), len(names), path)
            for name, row in zip(names, rows):
                kind = {"AWP": "awp", "ADB": "adb", "ASP": "asp", "TXT": "gwp"}.get(
                    row[29:33].strip())
                hits = [l for l in self.lines if l["source"] == path and
                        same_name(l["path"], name.replace(":", "/"))]
                self.assertEqual(len(hits), 1, (path, name))
                line = hits[0]
                if kind:
                    self.assertEqual(line["kind"], kind)
                    checked += 1
        # a disk archive's disk, taken out by nulib2, read by the tests' own reader
        extract = scratch(self)
        sdk = self.source("archives", "test-files.sdk")
        subprocess.run(["nulib2", "-x", sdk], cwd=extract, capture_output=True, check=True)
        for name, ftype in apple_listing.files(os.path.join(extract, "NEW.DISK")):
            hits = [l for l in self.lines if l["source"] == sdk and same_name(l["path"], name)]
            self.assertEqual(len(hits), 1, name)
            checked += ftype in DATA_TYPES
        self.assertGreater(checked, 20)

    def test_converted_equals_the_converter_run_by_hand(self):
        by_hand = scratch(self)
        compared = 0
        for l in self.lines:
            if l["result"] not in ("converted", "converted with losses"):
                continue
            if l["source"].endswith((".woz.gz", ".BXY", ".bny", ".bqy")) or ":" in l["source"]:
                continue  # read here by nobody but bvdisk
            if l["source"].endswith((".sdk", ".SDK")):
                if not shutil.which("nulib2"):
                    continue
                disk = os.path.join(by_hand, "disk")
                shutil.rmtree(disk, ignore_errors=True)
                os.makedirs(disk)
                subprocess.run(["nulib2", "-x", l["source"]], cwd=disk, capture_output=True,
                               check=True)
                image = os.path.join(disk, os.listdir(disk)[0])
                stored = next(n for n, _ in apple_listing.files(image) if same_name(l["path"], n))
                data = apple_listing.file_bytes(image, stored)
            elif l["source"].endswith((".shk",)):
                if not shutil.which("nulib2"):
                    continue
                names = subprocess.run(["nulib2", "-t", l["source"]], capture_output=True,
                                       text=True).stdout.splitlines()
                stored = next(n for n in names if same_name(l["path"], n.replace(":", "/")))
                data = subprocess.run(["nulib2", "-p", l["source"], stored],
                                      capture_output=True, check=True).stdout
            else:
                stored = next(n for n, _ in apple_listing.files(l["source"])
                              if same_name(l["path"], n))
                data = apple_listing.file_bytes(l["source"], stored)
            src = os.path.join(by_hand, "source")
            target = os.path.join(by_hand, "target" + os.path.splitext(l["target"])[1])
            with open(src, "wb") as f:
                f.write(data)
            if os.path.exists(target):
                os.unlink(target)
            r = converter(CONVERTERS[l["kind"]], src, target)
            self.assertEqual(r.returncode, 0, (l, r.stderr))
            with open(target, "rb") as a, open(os.path.join(self.out, l["target"]), "rb") as b:
                self.assertEqual(a.read(), b.read(), l)
            compared += 1
        self.assertGreater(compared, 25)

    def test_containers_inside_containers_and_damage(self):
        nested = [l for l in self.lines if l["source"].endswith("nested.po:AW.LZW2.SHK")]
        self.assertEqual(sorted(l["path"] for l in nested),
                         ["DOCS/AW30TEST", "DOCS/PRESIDNT", "MATHQUIZ"])
        self.assertTrue(os.path.isfile(os.path.join(
            self.out, "collection", "nested.po", "AW.LZW2.SHK", "DOCS", "AW30TEST.txt")))
        for name in ("broken.shk", os.path.join("images", "nonsense.do.gz")):
            line = self.by_key[(self.source(name), "")]
            self.assertEqual(line["result"], "damaged", line)
        bz = self.by_key[(self.source("archives", "aw-bzip2.shk"), "MATHQUIZ")]
        self.assertEqual((bz["result"], bz["cause"]),
                         ("skipped", "bzip2 compression is not supported."))

    def test_the_same_output_at_one_job(self):
        out1 = scratch(self)
        r = export([self.collection], out1, "-j", "1")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(tree(out1), tree(self.out))
        with open(os.path.join(out1, REPORT), "rb") as a, \
                open(os.path.join(self.out, REPORT), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_second_run_adds_nothing_and_replaces_nothing(self):
        out = scratch(self)
        src = self.source("archives", "aw-lzw2.shk")
        mine = os.path.join(out, "aw-lzw2.shk", "MATHQUIZ.wk1")
        os.makedirs(os.path.dirname(mine))
        with open(mine, "wb") as f:
            f.write(b"mine")
        r = export([src], out)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = report(out)
        mq = next(l for l in lines if l["path"] == "MATHQUIZ")
        self.assertEqual(mq["result"], "exists")
        with open(mine, "rb") as f:
            self.assertEqual(f.read(), b"mine")
        before = tree(out)
        self.assertEqual(export([src], out).returncode, 0)
        self.assertEqual(report(out), lines)  # everything was done: no line added
        self.assertEqual(tree(out), before)
        r = export([src], out, "--force")  # a converted target gone: made again, mine replaced
        os.unlink(os.path.join(out, "aw-lzw2.shk", "DOCS", "AW30TEST.txt"))
        r = export([src], out, "--force")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(out, "aw-lzw2.shk", "DOCS", "AW30TEST.txt")))

    def test_raw_and_format_choices(self):
        out = scratch(self)
        r = export([self.source("archives", "aw-lzw2.shk"), self.source("images",
                    "simple-sparse.do")], out, "--raw", "--awp", "wp", "--adb", "dtf",
                   "--gwp", "none")
        self.assertEqual(r.returncode, 0, r.stderr)
        got = sorted(tree(out))
        self.assertIn("aw-lzw2.shk/DOCS/AW30TEST.wp", got)
        self.assertIn("aw-lzw2.shk/DOCS/PRESIDNT.dtf", got)
        self.assertIn("simple-sparse.do/SPARSE-TEXT.GWP", got)  # text not converted: copied raw
        for bad in (["--awp", "dbf"], ["-j", "0"], []):
            r = bvdisk("export", self.source("broken.shk"), *(bad + ["-o", out] if bad else []))
            self.assertEqual(r.returncode, 2, bad)
        # a source that is not there: said at once, nothing done
        r = bvdisk("export", self.source("archives", "aw-lzw2.shk"), "/nonexistent.po", "-o",
                   os.path.join(out, "new"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("/nonexistent.po: No such file or directory", r.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(out, "new")))

    def test_a_killed_run_started_again_ends_as_a_whole_run(self):
        # enough files that the run is still going when killed
        big = os.path.join(scratch(self), "big")
        for i in range(25):
            copy_data(os.path.join(big, "set%02d" % i), "images/samples-800k.po.gz",
                      "archives/aw-lzw2.shk", "images/dos-files.do.gz")
        whole = scratch(self)
        self.assertEqual(export([big], whole, "-j", "4").returncode, 0)
        out = scratch(self)
        p = subprocess.Popen([BVDISK, "export", big, "-o", out, "-j", "4"], env=ENV,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline and p.poll() is None:
            try:
                if os.path.getsize(os.path.join(out, REPORT)) > 30000:
                    break
            except OSError:
                pass
            time.sleep(0.002)
        p.send_signal(signal.SIGKILL)
        p.wait()
        half = report(out)
        # stopped again, by SIGTERM this time: it says so and ends as that signal
        p = subprocess.Popen([BVDISK, "export", big, "-o", out, "-j", "2"], env=ENV,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        while p.poll() is None and len(report(out)) < len(half) + 20:
            time.sleep(0.002)
        p.send_signal(signal.SIGTERM)
        stderr = p.communicate(timeout=60)[1].decode()
        if p.returncode != 0:  # it had not finished yet
            self.assertEqual(p.returncode, 128 + signal.SIGTERM, stderr)
            self.assertIn("goes on where this run stopped", stderr)
        self.assertLess(len(half), len(report(whole)), "the run ended before it was killed")
        r = export([big], out, "-j", "3")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(tree(out), tree(whole))
        final = {(l["source"], l["path"]): l for l in report(out)}
        self.assertEqual(final, {(l["source"], l["path"]): l for l in report(whole)})
        self.assertEqual(len(report(out)), len(report(whole)))  # each file once
        self.assertEqual([n for n in os.listdir(out) if n.startswith(".")], [])


def dbf_records(path):
    """The records of a dBase III file as lists of stripped strings."""
    with open(path, "rb") as f:
        data = f.read()
    count, header, length = struct.unpack("<IHH", data[4:12])
    widths = []
    at = 32
    while data[at] != 0x0D:
        widths.append(data[at + 16])
        at += 32
    rows = []
    for i in range(count):
        rec = data[header + i * length:header + (i + 1) * length]
        if rec[:1] == b"*":
            continue
        fields, pos = [], 1
        for w in widths:
            fields.append(rec[pos:pos + w].decode("latin-1").strip())
            pos += w
        rows.append(fields)
    return rows


class ImportThenExport(unittest.TestCase):
    def test_the_same_words_and_values_come_back(self):
        d = scratch(self)
        src = os.path.join(d, "dos")
        copy_data(os.path.join(src, "letters"), "dos/opf-test50.wp")
        copy_data(src, "dos/people.dbf", "dos/pf.wk1")
        text = "Dear Mom,\r\nthe weather is fine and the apples are ripe.\r\n\r\nLove, Ann\r\n"
        with open(os.path.join(src, "letters", "Note To Mom.txt"), "w", newline="") as f:
            f.write(text)
        with open(os.path.join(src, "picture.gif"), "wb") as f:
            f.write(b"GIF89a")
        image = os.path.join(d, "import.po")
        r = bvdisk("import", src, "-o", image)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.path.getsize(image), 143360)  # the smallest disk that holds them
        listed = bvdisk("ls", "-R", image).stdout.decode().split("\n")
        self.assertIn("LETTERS/Note To Mom", listed)
        self.assertIn("people", listed)
        lines = [l for l in report(d) if l["source"].endswith("picture.gif")]
        self.assertEqual(lines[0]["result"], "skipped")
        self.assertEqual(bvdisk("check", image).returncode, 0)

        out = os.path.join(d, "back")
        r = export([image], out, "--awp", "txt")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "import.po", "LETTERS", "Note To Mom.txt"), newline="") as f:
            self.assertEqual(f.read().split(), text.split())
        self.assertEqual(dbf_records(os.path.join(out, "import.po", "people.dbf")),
                         dbf_records(os.path.join(DATA, "dos", "people.dbf")))
        # an image that is there is never replaced
        r = bvdisk("import", src, "-o", image)
        self.assertEqual(r.returncode, 1)
        self.assertIn("exists", r.stderr.decode())
        r = bvdisk("import", src, "-o", os.path.join(d, "tiny.po"), "--size", "20")
        self.assertEqual(r.returncode, 1)
        self.assertIn("full", r.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(d, "tiny.po")))


if __name__ == "__main__":
    unittest.main()
