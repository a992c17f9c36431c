# SPDX-License-Identifier: MIT
"""adb2dbf and adb2dtf, run as the shell runs them, their output read back by
readers we did not write (dbfread, shapelib's dbfdump, Python's csv module)
and compared with what the source holds, as adbwalk reads it."""
import csv
import io
import os
import re
import subprocess
import unittest

import adbwalk
from support import DATA, Scratch, dbf_text, read, read_dbf, run

PRESIDENTS = os.path.join(DATA, "appleworks", "presidnt.adb")


def expected_rows(data):
    """Every record's values as text, one per named category, by adbwalk."""
    w = adbwalk.walk(data)
    n = len(w["names"])
    rows = []
    for values in w["records"]:
        row = []
        for c in range(n):
            value = values.get(c, b"")
            row.append(adbwalk.decode(value)[1] if value else "")
        rows.append(row)
    return [name.decode("latin-1").strip() for name in w["names"]], rows


def legal_dbase_name(name):
    return re.fullmatch(r"[A-Z][A-Z0-9_]{0,9}", name) is not None


class AdbToDbf(unittest.TestCase):
    def convert(self, data, scratch):
        source = scratch.write("in.adb", data)
        target = scratch.path("out.dbf")
        r = run("adb2dbf", source, target)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        return target

    def assert_same_values(self, data, target):
        names, rows = expected_rows(data)
        fields, records = read_dbf(target)
        self.assertEqual(len(fields), len(names))
        self.assertTrue(all(legal_dbase_name(f.name) for f in fields), [f.name for f in fields])
        self.assertEqual(len({f.name for f in fields}), len(fields), "unique names")
        self.assertEqual(len(records), len(rows))
        for row, record in zip(rows, records):
            got = [dbf_text(f, record[f.name]) for f in fields]
            self.assertEqual(got, row)
        return fields

    def test_presidents_every_record_and_category(self):
        with Scratch() as s:
            data = read(PRESIDENTS)
            target = self.convert(data, s)
            fields = self.assert_same_values(data, target)
            types = {f.name: (f.type, f.length, f.decimal_count) for f in fields}
            self.assertEqual(types["NUMBER"], ("N", 2, 0))
            self.assertEqual(types["BIRTHDATE"][0], "C", "dates of unknown years stay text")
            self.assertEqual(types["SOME_TIMES"], ("C", 5, 0))
            self.assertEqual([f.name for f in fields][6:8], ["INAUGURATI", "INAUGURA_2"])
            # shapelib reads it too, every record.
            dump = subprocess.run(["dbfdump", target], capture_output=True, text=True)
            self.assertEqual(dump.returncode, 0)
            self.assertEqual(len(dump.stdout.splitlines()), 1 + 43)
            self.assertIn("Thomas \",\" Jefferson", dump.stdout)

    def test_edge_cases(self):
        longest = bytes(range(0x21, 0x7F)) + b"x" * (127 - 94)
        names = [b"Empty", b"Longest", b"Known date", b"Mixed dates", b"AW5 date", b"Time",
                 b"Amount", b"Zip code", b"Name!", b"name?", b"", b"1st"]
        records = [
            {1: longest, 2: b"\xC087L 5", 3: b"\xC000B22", 4: b"\xC22001C31", 5: b"\xD4X59",
             6: b"-3.5", 7: b"02134", 8: b"  padded  ", 11: b"a"},
            {1: b"short", 2: b"\xC099A31", 3: b"\xC065C 9", 4: b"\xC21899L 1", 5: b"\xD4A00",
             6: b"12", 7: b"10001", 9: b"\xC1 MouseText"},
            # Empty categories between and after values, a skip code past $9E
            # into a hidden category (as AppleWorks 5 writes) that must not show.
            adbwalk.encode({3: b"\xC000D 4"})[:-1] + b"\xB4\x06hidden\xFF",
            {},
            {6: b"0.25", 10: b"last"},
        ]
        data = adbwalk.build(names, records, header_size=1340)
        with Scratch() as s:
            target = self.convert(data, s)
            fields = self.assert_same_values(data, target)
            kinds = [(f.name, f.type, f.length, f.decimal_count) for f in fields]
            self.assertEqual(kinds, [
                ("EMPTY", "C", 1, 0), ("LONGEST", "C", 127, 0), ("KNOWN_DATE", "D", 8, 0),
                ("MIXED_DATE", "C", 8, 0), ("AW5_DATE", "D", 8, 0), ("TIME", "C", 5, 0),
                ("AMOUNT", "N", 5, 2), ("ZIP_CODE", "C", 5, 0), ("NAME", "C", 6, 0),
                ("NAME_2", "C", 11, 0), ("FIELD", "C", 4, 0), ("F1ST", "C", 1, 0)])
            _, records_read = read_dbf(target)
            self.assertEqual(records_read[0]["KNOWN_DATE"].isoformat(), "1987-12-05")
            self.assertEqual(records_read[1]["AW5_DATE"].isoformat(), "1899-12-01")
            self.assertEqual(records_read[3]["AMOUNT"], None)
            self.assertEqual(records_read[1]["NAME_2"], "* MouseText")

    def test_limits_refused(self):
        too_many = adbwalk.build([b"C%d" % i for i in range(129)], [{0: b"x"}])
        too_long = adbwalk.build([b"C%d" % i for i in range(33)],
                                 [{i: b"v" * 127 for i in range(33)}])
        for data, says in ((too_many, "129 categories: a dBase III file holds at most 128"),
                           (too_long, "records of 4192 bytes")):
            with Scratch() as s:
                source = s.write("in.adb", data)
                r = run("adb2dbf", source, s.path("out.dbf"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(says, r.stderr)
                self.assertEqual(s.names(), ["in.adb"])


class AdbToDtf(unittest.TestCase):
    def test_presidents_and_edge_cases(self):
        edge = adbwalk.build([b"A", b'Say "hi"', b"C"], [
            {0: b'a "quoted", value', 1: b"\xC000G 4", 2: b"\xD4M01"},
            {},
            adbwalk.encode({0: b"x"})[:-1] + b"\xBE\x02hh\xFF",
        ])
        for data in (read(PRESIDENTS), edge):
            with Scratch() as s:
                source = s.write("in.adb", data)
                target = s.path("out.dtf")
                r = run("adb2dtf", source, target)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                raw = read(target)
                text = raw.decode("ascii")
                lines = text.split("\r\n")
                self.assertEqual(lines[-1], "", "CR LF after every line")
                self.assertNotIn("\n", "".join(lines))
                quoted = re.compile(r'"(?:[^"]|"")*"(?:,"(?:[^"]|"")*")*')
                for line in lines[:-1]:
                    self.assertRegex(line, "^" + quoted.pattern + "$")
                rows = list(csv.reader(io.StringIO(text, newline="")))
                names, expected = expected_rows(data)
                self.assertEqual(rows[0], names)
                self.assertEqual(rows[1:], expected)

    def test_help_says_the_dialect(self):
        r = run("adb2dtf", "--help")
        self.assertEqual(r.returncode, 0)
        for words in ("first line", "CR LF", "double quotes", "doubled"):
            self.assertIn(words, r.stdout)


class CommandLine(unittest.TestCase):
    def test_conventions(self):
        for program in PROGRAMS_UNDER_TEST:
            r = run(program, "--help")
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout.startswith("Usage: %s [-f] SOURCE TARGET\n" % program))
            self.assertIn("1.0", run(program, "--version").stdout)
            for args in ((), ("one",), ("a", "b", "c"), ("--bogus", "a", "b")):
                r = run(program, *args)
                self.assertEqual(r.returncode, 2, (program, args))
                self.assertTrue(r.stderr.startswith(program + ": "))
                self.assertEqual(r.stderr.count("\n"), 1)


PROGRAMS_UNDER_TEST = ["adb2dbf", "adb2dtf", "dbf2adb", "dtf2adb"]


def cut_and_damaged(data):
    """Damaged forms of a good file, each with a part of the message it must get."""
    header = 2 + adbwalk.word(data, 0)
    first = header + 600 * data[38]
    second = first + 2 + adbwalk.word(data, first)
    cases = [
        ("empty", b"", "not an AppleWorks data base file"),
        ("inside the header", data[:300], "not an AppleWorks data base file"),
        ("inside the reports", data[:header + 10], "cut off inside a record"),
        ("inside a record", data[:second + 20], "cut off inside a record"),
        ("before the end mark", data[:-2], "no end-of-file mark"),
        ("half an end mark", data[:-1], "cut off inside a record"),
        ("a text file", b"Name,Number\r\n" * 40, "not an AppleWorks data base file"),
        ("a record's length word", data[:second] + b"\x05\x00" + data[second + 2:],
         "does not end where its length says"),
        ("a control byte", data[:second + 2] + b"\x00" + data[second + 3:],
         "invalid control byte $00"),
        ("a name too long", data[:adbwalk.HEADER_FIXED] + b"\x30" +
         data[adbwalk.HEADER_FIXED + 1:], "category name of 48 characters"),
        ("bit 7 lost in a 7-bit transfer", bytes(b & 0x7F for b in data),
         "bit 7 of every byte is lost, as after a 7-bit text transfer"),
    ]
    return cases


class Refusals(unittest.TestCase):
    def test_damaged_inputs_leave_no_target(self):
        data = read(PRESIDENTS)
        for program, ext in (("adb2dbf", "dbf"), ("adb2dtf", "dtf")):
            for what, bad, says in cut_and_damaged(data):
                with self.subTest(program=program, case=what), Scratch() as s:
                    source = s.write("bad.adb", bad)
                    target = s.path("out." + ext)
                    r = run(program, source, target)
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(says, r.stderr)
                    self.assertTrue(r.stderr.startswith("%s: %s: " % (program, source)),
                                    r.stderr)
                    self.assertEqual(r.stderr.count("\n"), 1)
                    self.assertEqual(s.names(), ["bad.adb"], "no target, no work file")
                    # An old target stays as it was.
                    s.write("out." + ext, b"precious")
                    self.assertEqual(run(program, source, target).returncode, 1)
                    self.assertEqual(read(target), b"precious")


if __name__ == "__main__":
    unittest.main()
