# SPDX-License-Identifier: MIT
"""asp2wk1 and wk12asp, run as the shell runs them, their worksheets
recalculated by readers we did not write: LibreOffice (headless, a private
profile, every formula worked out again on load) and gnumeric's ssconvert
--recalc, the one of the two that reads 1-2-3's @CELL, which @IsBlank
becomes. Each fixture's stored results are wrong on purpose where that
shows a formula was worked out rather than its last value shown.

LibreOffice is launched twice for all the files together: once to read the
worksheets (it keeps their formulas and last values), once to load what it
wrote with recalculation forced and save the results."""
import csv
import glob
import html
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

PROGRAMS = os.environ.get("BIVERT_PROGRAMS", "build")
DATA = os.environ.get("BIVERT_TEST_DATA",
                      os.path.join(os.path.dirname(__file__), "..", "..", "data"))
QUIZ = os.path.join(DATA, "appleworks", "mathquiz.asp")
SOFFICE = shutil.which("soffice")
SSCONVERT = shutil.which("ssconvert")


def run(program, *args):
    r = subprocess.run([os.path.join(PROGRAMS, program)] + list(args), capture_output=True,
                       text=True, stdin=subprocess.DEVNULL, timeout=120)
    return r


# --- Lotus worksheets, record by record ------------------------------------

def rec(kind, body):
    return struct.pack("<HH", kind, len(body)) + body


def number(col, row, value, fmt=0xFF):
    return rec(14, struct.pack("<BHHd", fmt, col, row, value))


def formula(col, row, value, code, fmt=0xFF):
    code += b"\x03"
    return rec(16, struct.pack("<BHHdH", fmt, col, row, value, len(code)) + code)


def text_result(col, row, text):
    return rec(0x33, struct.pack("<BHH", 0xFF, col, row) + text + b"\0")


def worksheet(*records):
    return rec(0, struct.pack("<H", 0x0406)) + b"".join(records) + rec(1, b"")


def lotus_ref(col, row, short=False):
    """A relative reference: sign-extended in 14 bits, or (short) the column's
    offset in the low byte and the row's in 13 bits."""
    cmask, rmask = (0xFF, 0x1FFF) if short else (0x3FFF, 0x3FFF)
    return b"\x01" + struct.pack("<HH", 0x8000 | (col & cmask), 0x8000 | (row & rmask))


def lotus_num(v):
    return b"\x00" + struct.pack("<d", v)


def lotus_text(t):
    return b"\x06" + t + b"\0"


# --- AppleWorks spreadsheets -------------------------------------------------

def spreadsheet(rows):
    """rows: {row from 1: [cell entry bytes or None for a skip]}; version 30."""
    header = bytearray(300)
    for i in range(4, 131):
        header[i] = 9
    header[131:133] = b"RA"
    header[136] = ord("1")
    header[138], header[139] = 2, 6
    header[242] = 30
    out = bytes(header) + b"\x1E\x7F"
    for number_, cells in sorted(rows.items()):
        body = struct.pack("<H", number_)
        for entry in cells:
            body += b"\x81" if entry is None else bytes([len(entry)]) + entry
        body += b"\xFF"
        out += struct.pack("<H", len(body)) + body
    return out + b"\xFF\xFF"


def aw_number(v):
    return b"\xA1\x00" + struct.pack("<d", v)


def aw_formula(v, tokens):
    return b"\x81\x80" + struct.pack("<d", v) + tokens


def aw_text_formula(text, tokens):
    return b"\x81\x88" + bytes([len(text)]) + text + tokens


def aw_ref(col, row):
    return b"\xFE" + struct.pack("<bh", col, row)


def aw_num(v):
    return b"\xFD" + struct.pack("<d", v)


def aw_str(t):
    return b"\xFF" + bytes([len(t)]) + t


# --- What the readers show ---------------------------------------------------

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def fods_cells(path):
    """{(col, row) from 0: value} of the first sheet: a float, or text.
    LibreOffice's 1-2-3 reader turns a formula's "<" into "&lt;", undone."""
    cells = {}
    sheet = ET.parse(path).getroot().find(".//{%s}table" % TABLE)
    row = 0
    for r in sheet.iter("{%s}table-row" % TABLE):
        rows = int(r.get("{%s}number-rows-repeated" % TABLE, "1"))
        col = 0
        for c in r:
            cols = int(c.get("{%s}number-columns-repeated" % TABLE, "1"))
            kind = c.get("{%s}value-type" % OFFICE)
            if kind in ("float", "percentage", "currency", "boolean"):
                value = float(c.get("{%s}value" % OFFICE,
                                    c.get("{%s}boolean-value" % OFFICE) == "true"))
            elif kind == "string":
                value = c.get("{%s}string-value" % OFFICE)
                if value is None:
                    value = "\n".join("".join(p.itertext()) for p in c.iter("{%s}p" % TEXT))
                value = html.unescape(value)
            else:
                value = None
            if value is not None and rows == 1:
                for k in range(cols):
                    cells[(col + k, row)] = value
            col += cols
        row += rows
    return cells


def recalculated_by_libreoffice(paths, scratch):
    """{path: fods_cells} of each worksheet, recalculated by LibreOffice."""
    profile = os.path.join(scratch, "profile")
    os.makedirs(os.path.join(profile, "user"))
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
                '<item oor:path="/org.openoffice.Office.Calc/Formula/Load">'
                '<prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>'
                '</oor:items>\n')
    read, worked = os.path.join(scratch, "read"), os.path.join(scratch, "worked")

    def soffice(outdir, files):
        subprocess.run([SOFFICE, "--headless", "-env:UserInstallation=file://" + profile,
                        "--convert-to", "fods", "--outdir", outdir] + files,
                       capture_output=True, timeout=300, stdin=subprocess.DEVNULL)

    soffice(read, paths)
    soffice(worked, sorted(glob.glob(os.path.join(read, "*.fods"))))
    out = {}
    for p in paths:
        name = os.path.splitext(os.path.basename(p))[0] + ".fods"
        target = os.path.join(worked, name)
        out[p] = fods_cells(target) if os.path.exists(target) else None
    return out


def absolute_references(wk1):
    """The worksheet with every relative reference of its formulas made
    absolute: gnumeric reads a negative offset as a positive one."""
    out, at = b"", 0
    while at < len(wk1):
        kind, length = struct.unpack_from("<HH", wk1, at)
        body = bytearray(wk1[at + 4:at + 4 + length])
        at += 4 + length
        if kind == 16:
            own = struct.unpack_from("<HH", body, 1)
            i = 15
            while body[i] != 0x03:
                op = body[i]
                i += 1
                if op in (0x01, 0x02):
                    for k in range(2 if op == 0x02 else 1):
                        for part in range(2):
                            w, = struct.unpack_from("<H", body, i)
                            if w & 0x8000:
                                offset = (w & 0x3FFF) - (0x4000 if w & 0x2000 else 0)
                                struct.pack_into("<H", body, i, own[part] + offset)
                            i += 2
                elif op == 0x00:
                    i += 8
                elif op == 0x05:
                    i += 2
                elif op == 0x06:
                    i = body.index(0, i) + 1
                elif op == 0x30 or 0x50 <= op <= 0x54:
                    i += 1
        out += rec(kind, bytes(body))
    return out


def recalculated_by_gnumeric(path):
    """{(col, row): value} as ssconvert --recalc shows it: floats, TRUE as 1.
    It is given the references as absolute ones (see above)."""
    target = path + ".csv"
    with open(path, "rb") as f:
        source = absolute_references(f.read())
    with open(path + ".abs.wk1", "wb") as f:
        f.write(source)
    subprocess.run([SSCONVERT, "--recalc", path + ".abs.wk1", target], capture_output=True,
                   timeout=120, stdin=subprocess.DEVNULL)
    cells = {}
    with open(target, newline="", encoding="latin-1") as f:
        for row, line in enumerate(csv.reader(f)):
            for col, text in enumerate(line):
                if text == "":
                    continue
                if text in ("TRUE", "FALSE"):
                    cells[(col, row)] = float(text == "TRUE")
                    continue
                try:
                    cells[(col, row)] = float(text)
                except ValueError:
                    cells[(col, row)] = text
    return cells


def quiz_formulas():
    """Every formula of the quiz: {(col, row from 0): (stored result, tokens)}."""
    with open(QUIZ, "rb") as f:
        data = f.read()
    at = 300 + (2 if data[242] else 0)
    out = {}
    while True:
        length, = struct.unpack_from("<H", data, at)
        if length == 0xFFFF:
            return out
        body = data[at + 2:at + 2 + length]
        at += 2 + length
        row, = struct.unpack_from("<H", body)
        i, col = 2, 0
        while body[i] != 0xFF:
            c = body[i]
            i += 1
            if c > 0x80:
                col += c - 0x80
                continue
            e = body[i:i + c]
            i += c
            if e[0] & 0x80 and not e[0] & 0x20:
                if e[1] & 0x08:
                    result, tokens = e[3:3 + e[2]].decode("ascii"), e[3 + e[2]:]
                else:
                    result, tokens = struct.unpack_from("<d", e, 2)[0], e[10:]
                out[(col, row - 1)] = (result, tokens)
            col += 1


class Recalculated(unittest.TestCase):
    """Builds every fixture, converts it and has LibreOffice read them all."""

    @classmethod
    def setUpClass(cls):
        if not SOFFICE or not SSCONVERT:
            raise unittest.SkipTest("soffice or ssconvert missing (.ci/run installs "
                                    "libreoffice-calc-nogui and gnumeric)")
        cls.dir = tempfile.mkdtemp(prefix="sheettest.")
        cls.files = {}

        def path(name):
            return os.path.join(cls.dir, name)

        def through_appleworks(name, wk1):
            """wk1 -> AppleWorks -> wk1 again; both worksheets kept."""
            with open(path(name + ".wk1"), "wb") as f:
                f.write(wk1)
            r = run("wk12asp", path(name + ".wk1"), path(name + ".asp"))
            cls.files[name] = (r, path(name + ".wk1"), path(name + "-back.wk1"))
            run("asp2wk1", path(name + ".asp"), path(name + "-back.wk1"))

        def from_appleworks(name, asp):
            with open(path(name + ".asp"), "wb") as f:
                f.write(asp)
            r = run("asp2wk1", path(name + ".asp"), path(name + ".wk1"))
            cls.files[name] = (r, None, path(name + ".wk1"))

        # C1 and D1 are A1+B1 in the two reference forms, A2 is A1*2 in the
        # short form a row up; every stored result is 0.
        through_appleworks("references", worksheet(
            number(0, 0, 2), number(1, 0, 3),
            formula(2, 0, 0, lotus_ref(-2, 0) + lotus_ref(-1, 0) + b"\x09"),
            formula(3, 0, 0, lotus_ref(-3, 0, True) + lotus_ref(-2, 0, True) + b"\x09"),
            formula(0, 1, 0, lotus_ref(0, -1, True) + lotus_num(2) + b"\x0B")))
        # A date column: A1 no formula uses, A2 used by B2 (A2+1).
        through_appleworks("dates", worksheet(
            number(0, 0, 35249, 0xF9), number(0, 1, 35250, 0xF9),
            formula(1, 1, 0, lotus_ref(-1, 0) + lotus_num(1) + b"\x09")))
        # B1 @IF(A1>1,"big","small") with its text result, A1 0: "small".
        through_appleworks("text", worksheet(
            number(0, 0, 0),
            formula(1, 0, 0, lotus_ref(-1, 0) + lotus_num(1) + b"\x13" + lotus_text(b"big")
                    + lotus_text(b"small") + b"\x3B"),
            text_result(1, 0, b"big")))
        # The same from AppleWorks, and the blank test of a quiz: B2
        # @IsBlank(A2) with A2 empty, B3 @If(@IsBlank(A3),"empty","full") with
        # A3 a label.
        big = (b"\xE2\xF9" + aw_ref(-1, 0) + b"\xF0" + aw_num(1) + b"\xF2" + aw_str(b"big")
               + b"\xF2" + aw_str(b"small") + b"\xF4")
        blank = b"\xC6\xF9" + aw_ref(-1, 0) + b"\xF4"
        from_appleworks("aw-text", spreadsheet({
            1: [aw_number(0), aw_text_formula(b"big", big)],
            2: [None, aw_formula(0, blank)],
            3: [b"\x01x", aw_text_formula(b"empty", b"\xE2\xF9" + blank + b"\xF2"
                                          + aw_str(b"empty") + b"\xF2" + aw_str(b"full")
                                          + b"\xF4")]}))
        # The quiz, and the quiz there and back again.
        r = run("asp2wk1", QUIZ, path("quiz.wk1"))
        cls.files["quiz"] = (r, None, path("quiz.wk1"))
        run("wk12asp", path("quiz.wk1"), path("quiz.asp"))
        run("asp2wk1", path("quiz.asp"), path("quiz-again.wk1"))
        cls.files["quiz-again"] = (r, None, path("quiz-again.wk1"))

        worksheets = [p for _, a, b in cls.files.values() for p in (a, b) if p]
        cls.office = recalculated_by_libreoffice(worksheets, cls.dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def sheet(self, name, original=False):
        run_result, source, converted = self.files[name]
        self.assertEqual(run_result.returncode, 0, run_result.stderr)
        cells = self.office[source if original else converted]
        self.assertIsNotNone(cells, "LibreOffice wrote nothing for " + name)
        return cells

    def test_both_reference_forms(self):
        for original in (True, False):
            cells = self.sheet("references", original)
            self.assertEqual((cells.get((2, 0)), cells.get((3, 0)), cells.get((0, 1))),
                             (5.0, 5.0, 4.0), "the fixture" if original else "through AppleWorks")
        self.assertEqual(self.files["references"][0].stderr, "")

    def test_a_date_column(self):
        cells = self.sheet("dates")
        self.assertEqual(cells.get((0, 0)), "07/03/96")
        self.assertEqual(cells.get((0, 1)), 35250.0)
        self.assertEqual(cells.get((1, 1)), 35251.0)
        self.assertEqual(self.files["dates"][0].stderr,
                         "wk12asp: 1 date or time written as the label 1-2-3 showed; "
                         "1 date or time kept as its number (formulas use or compute it)\n")

    def test_formulas_giving_text(self):
        self.assertEqual(self.sheet("text").get((1, 0)), "small")
        cells = self.sheet("aw-text")
        self.assertEqual(cells.get((1, 0)), "small")
        self.assertEqual(self.files["aw-text"][0].stderr, "")

    def test_the_blank_test(self):
        # LibreOffice does not read 1-2-3's @CELL: gnumeric works it out.
        cells = recalculated_by_gnumeric(self.files["aw-text"][2])
        self.assertEqual(cells.get((1, 1)), 1.0)
        self.assertEqual(cells.get((1, 2)), "full")
        self.assertEqual(cells.get((1, 0)), "small")

    def test_every_quiz_formula_gives_what_appleworks_stored(self):
        formulas = quiz_formulas()
        self.assertEqual(len(formulas), 55)
        self.empty_as_zero = set()
        for name in ("quiz", "quiz-again"):
            office = self.sheet(name)
            gnumeric = recalculated_by_gnumeric(self.files[name][2])
            for (col, row), (stored, tokens) in sorted(formulas.items()):
                where = "%s: column %d row %d" % (name, col, row + 1)
                if stored != stored:  # @NA or @Error: an error value either way
                    self.assertRegex(str(office.get((col, row), "")), r"^(#|Err:|$)", where)
                    self.assertRegex(str(gnumeric.get((col, row), "")), r"^#", where)
                    continue
                expected = stored if stored != "" else None
                if b"\xC6" not in tokens:  # LibreOffice has no @CELL
                    # LibreOffice reads a 1-2-3 number to 8 digits.
                    self.assert_same(office.get((col, row)), expected, 1e-7,
                                     where + ", LibreOffice")
                if b"\xDF" not in tokens:  # gnumeric's @COUNT counts labels too
                    self.assert_same(gnumeric.get((col, row)), expected, 1e-12,
                                     where + ", gnumeric")
        # Those are the quiz's columns I and J, whose @Ifs give N1.
        self.assertTrue(all(" column 8 " in w or " column 9 " in w for w in self.empty_as_zero),
                        sorted(self.empty_as_zero))

    def assert_same(self, got, expected, within, where):
        if expected is None and got == 0.0:
            # An @If that gives N1, an empty cell: a blank to AppleWorks, 0
            # to 1-2-3 and to both readers.
            self.empty_as_zero.add(where.split(", ")[0])
            return
        if isinstance(expected, float) and isinstance(got, float):
            self.assertLessEqual(abs(got - expected), within * abs(expected), where)
        else:
            self.assertEqual(got, expected, where)


if __name__ == "__main__":
    unittest.main()
