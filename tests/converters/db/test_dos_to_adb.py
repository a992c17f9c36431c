# SPDX-License-Identifier: MIT
"""dbf2adb and dtf2adb, run as the shell runs them: every file they write is
walked byte by byte by adbwalk's strict walker (written from the file type
notes, not the converters' reader), and the round trips through adb2dbf and
adb2dtf are read back by dbfread and compared with the sources."""
import os
import unittest

import adbwalk
import dbfread
from support import DATA, Scratch, dbf_text, read, read_dbf, run

PRESIDENTS = os.path.join(DATA, "appleworks", "presidnt.adb")


def seven_bit(text):
    """What AppleWorks gets of a text: a '?' for each character outside ASCII."""
    return "".join(c if " " <= c <= "~" else "?" for c in text)


def walk_written(path):
    return adbwalk.walk(read(path), strict=True)


def values_as_text(walked):
    n = len(walked["names"])
    return [[adbwalk.decode(r[c])[1] if c in r else "" for c in range(n)]
            for r in walked["records"]]


def build_dbf(fields, records, version=0x03, count=None):
    """fields: (name, type, length, decimals); records: (deleted, [raw values])."""
    length = 1 + sum(f[2] for f in fields)
    header = bytearray(32)
    header[0] = version
    header[1:4] = bytes([99, 12, 31])
    header[4:8] = (len(records) if count is None else count).to_bytes(4, "little")
    header[8:10] = (32 + 32 * len(fields) + 1).to_bytes(2, "little")
    header[10:12] = length.to_bytes(2, "little")
    for name, kind, size, decimals in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        # Clipper and FoxPro: a character field over 255 long keeps its high byte
        # where the decimals would be.
        if kind == "C" and size > 255:
            size, decimals = size & 0xFF, size >> 8
        d[11], d[16], d[17] = ord(kind), size, decimals
        header += d
    header += b"\r"
    body = b""
    for deleted, values in records:
        body += b"*" if deleted else b" "
        for (name, kind, size, _), value in zip(fields, values):
            body += value.ljust(size)[:size]
    return bytes(header) + body + b"\x1a"


def dbase7(fields):
    """A dBase 7 header: 68 bytes, then 48 a field (name of 32, type, length)."""
    header = bytearray(68)
    header[0] = 0x04
    header[8:10] = (68 + 48 * len(fields) + 1).to_bytes(2, "little")
    header[10:12] = (1 + sum(f[2] for f in fields)).to_bytes(2, "little")
    for name, kind, size in fields:
        d = bytearray(48)
        d[0:len(name)] = name
        d[32], d[33] = ord(kind), size
        header += d
    return bytes(header) + b"\r\x1a"


class DbfToAdb(unittest.TestCase):
    def convert(self, program, source, s, says=""):
        target = s.path("out.adb")
        r = run(program, source, target)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, says)
        return walk_written(target), target

    def test_real_files_round_trip(self):
        notes = {"people.dbf": "",
                 "tika-test.dbf": "dbf2adb: 18 characters outside ASCII replaced by '?'\n"
                                  "dbf2adb: 20 dates outside 1901-1999 written with four-digit "
                                  "years, as AppleWorks 5 writes them\n"}
        for name, says in notes.items():
            with self.subTest(name), Scratch() as s:
                source = os.path.join(DATA, "dos", name)
                fields, records = read_dbf(source, encoding="utf-8")
                expected = [[seven_bit(dbf_text(f, r[f.name], as_stored=True)) for f in fields]
                            for r in records]
                walked, adb = self.convert("dbf2adb", source, s, says)
                self.assertEqual(walked["names"], [f.name.encode() for f in fields])
                self.assertEqual(values_as_text(walked), expected, "deleted records left out")
                back = s.path("back.dbf")
                self.assertEqual(run("adb2dbf", adb, back).returncode, 0)
                back_fields, back_records = read_dbf(back)
                self.assertEqual([(f.name, f.type) for f in back_fields],
                                 [(f.name, f.type) for f in fields])
                for got, want in zip(back_records, records):
                    self.assertEqual(list(got.values()),
                                     [seven_bit(v) if isinstance(v, str) else v
                                      for v in want.values()])
                self.assertEqual(len(back_records), len(records))

    def test_presidents_come_back_with_the_same_data(self):
        source = adbwalk.walk(read(PRESIDENTS))
        for there, back in (("adb2dbf", "dbf2adb"), ("adb2dtf", "dtf2adb")):
            with self.subTest(there), Scratch() as s:
                middle = s.path("middle")
                self.assertEqual(run(there, PRESIDENTS, middle).returncode, 0)
                walked, _ = self.convert(back, middle, s)
                # The very bytes of every value, dates and times coded again,
                # and the category names as they were (adb2dbf keeps the ones a
                # dBase name changes after its field list).
                self.assertEqual(walked["records"], source["records"])
                self.assertEqual(walked["names"], source["names"])

    def test_category_names_only_while_they_fit_the_fields(self):
        with Scratch() as s:
            middle = s.path("middle.dbf")
            self.assertEqual(run("adb2dbf", PRESIDENTS, middle).returncode, 0)
            fields, _ = read_dbf(middle)
            names = [f.name.encode() for f in fields]
            self.assertNotEqual(names, adbwalk.walk(read(PRESIDENTS))["names"])
            # A field renamed in dBase since: the file's own field names.
            data = bytearray(read(middle))
            data[32:43] = b"RENAMED".ljust(11, b"\0")
            walked, _ = self.convert("dbf2adb", s.write("renamed.dbf", bytes(data)), s)
            self.assertEqual(walked["names"], [b"RENAMED"] + names[1:])

    def test_fields_of_every_kind(self):
        fields = [(b"NAME", "C", 200, 0), (b"NOTES", "M", 10, 0), (b"PRICE", "N", 8, 2),
                  (b"PAID", "L", 1, 0), (b"DUE", "D", 8, 0), (b"SEEN", "C", 8, 0),
                  (b"AT", "C", 5, 0), (b"PIC", "G", 10, 0)]
        records = [
            (False, [b"  Ann\0\0", b"0000000001", b"   12.50", b"T", b"19991231", b"19870300",
                     b"23:59", b"0000000002"]),
            (True, [b"Deleted", b"", b"1", b"F", b"", b"", b"", b""]),
            (False, [b"x" * 130 + b" tail", b"", b"", b"?", b"        ", b"00001224", b"",
                     b""]),
            (False, [b"Caf\xc3\xa9 \x01", b"", b"-3", b"F", b"00000000", b"", b"00:00", b""]),
            (False, [b"", b"", b"", b"", b"19000101", b"", b"", b""]),
        ]
        for version in (0x03, 0x83, 0x8B, 0xF5):
            with self.subTest(version=version), Scratch() as s:
                source = s.write("in.dbf", build_dbf(fields, records, version))
                walked, _ = self.convert(
                    "dbf2adb", source, s,
                    "dbf2adb: memo fields are left out: NOTES, PIC\n"
                    "dbf2adb: 2 characters outside ASCII replaced by '?'\n"
                    "dbf2adb: 1 value longer than 127 characters cut\n"
                    "dbf2adb: 1 date outside 1901-1999 written with four-digit years, as "
                    "AppleWorks 5 writes them\n")
                self.assertEqual(walked["names"], [b"NAME", b"PRICE", b"PAID", b"DUE", b"SEEN",
                                                   b"AT"])
                self.assertEqual(walked["records"], [
                    {0: b"Ann", 1: b"12.50", 2: b"T", 3: b"\xc099L31", 4: b"\xc087C 0",
                     5: b"\xd4X59"},
                    {0: b"x" * 127, 4: b"\xc000L24"},
                    {0: b"Caf? ?", 1: b"-3", 2: b"F", 5: b"\xd4A00"},
                    {3: b"\xc21900A 1"},
                ])

    def test_dos_era_versions_value_by_value(self):
        """dBase IV, FoxPro 2 and Clipper files, each read by dbfread first:
        every value it sees comes out of dbf2adb as the same text."""
        fields = [(b"TITLE", "C", 300, 0), (b"QTY", "N", 5, 0), (b"RATE", "F", 10, 3),
                  (b"WHEN", "D", 8, 0), (b"OK", "L", 1, 0)]
        memo = [(b"REMARKS", "M", 10, 0)]
        records = [(False, [b"Long " * 25, b"   42", b"    -1.250", b"19850704", b"Y"]),
                   (False, [b"Short", b"    0", b"     0.500", b"19991231", b"n"]),
                   (True, [b"Gone", b"    1", b"", b"", b""])]
        for what, version, with_memo in (("dBase IV", 0x04, False),
                                         ("dBase IV with memo", 0x8B, True),
                                         ("dBase IV with memo ($8E)", 0x8E, True),
                                         ("FoxPro 2.x", 0xF5, True),
                                         ("Clipper", 0x03, False)):
            with self.subTest(what), Scratch() as s:
                f = fields + (memo if with_memo else [])
                rows = [(d, v + ([b"0000000001"] if with_memo else [])) for d, v in records]
                source = s.write("in.dbf", build_dbf(f, rows, version))
                table = dbfread.DBF(source, encoding="ascii", char_decode_errors="strict",
                                    ignore_missing_memofile=True)
                seen = [[dbf_text(x, r[x.name], as_stored=True) if x.type != "L" else r[x.name]
                         for x in table.fields if x.type != "M"] for r in table]
                self.assertEqual(len(seen), 2, "the deleted record left out")
                self.assertEqual(seen[0][0], ("Long " * 25).strip())
                says = "dbf2adb: memo fields are left out: REMARKS\n" if with_memo else ""
                walked, _ = self.convert("dbf2adb", source, s, says)
                self.assertEqual(walked["names"], [x[0] for x in fields])
                got = values_as_text(walked)
                self.assertEqual([r[:4] for r in got], [r[:4] for r in seen])
                # Logical fields keep their letter; dbfread reads it as a truth value.
                self.assertEqual([(r[4], w[4]) for r, w in zip(got, seen)],
                                 [("Y", True), ("n", False)])

    def test_a_count_that_disagrees_with_the_records(self):
        """A header whose count was not brought up to date: the whole records
        the file holds after it are read, and that is said; what is not a
        whole record ends them. An end-of-data mark before the count is
        reached ends them too, and that is said as well."""
        fields = [(b"A", "C", 4, 0)]
        rows = [(False, [b"one"]), (True, [b"gone"]), (False, [b"two"])]
        note = "dbf2adb: the header counts %d record%s, but the file holds %d more: all are read\n"
        cases = [
            ("a count of 0", build_dbf(fields, rows, count=0), note % (0, "s", 3)),
            ("a count of 1", build_dbf(fields, rows, count=1), note % (1, "", 2)),
            ("no end-of-data mark", build_dbf(fields, rows, count=0)[:-1], note % (0, "s", 3)),
            ("a cut record after them", build_dbf(fields, rows, count=0)[:-1] + b" th",
             note % (0, "s", 3)),
            ("bytes of no record after the count", build_dbf(fields, rows)[:-1] + b"\x00junk",
             ""),
            ("a count of 5 and the end-of-data mark after 3", build_dbf(fields, rows, count=5),
             "dbf2adb: the header counts 5 records, but the file's end-of-data mark comes after "
             "3: those are read\n"),
        ]
        for what, data, says in cases:
            with self.subTest(what), Scratch() as s:
                walked, _ = self.convert("dbf2adb", s.write("in.dbf", data), s, says)
                self.assertEqual(values_as_text(walked), [["one"], ["two"]])

    def test_autoincrement_fields_are_numbers(self):
        """dBase's '+' holds a 32-bit number, big-endian with the sign bit
        inverted; one of another length is refused, by its name."""
        def counter(n):
            return ((n + (1 << 32)) % (1 << 32) ^ 0x80000000).to_bytes(4, "big")
        fields = [(b"ID", "+", 4, 0), (b"A", "C", 4, 0)]
        rows = [(False, [counter(1), b"one"]), (False, [counter(70000), b"two"]),
                (False, [counter(-3), b"odd"])]
        with Scratch() as s:
            walked, _ = self.convert("dbf2adb", s.write("in.dbf", build_dbf(fields, rows)), s)
            self.assertEqual(values_as_text(walked), [["1", "one"], ["70000", "two"],
                                                      ["-3", "odd"]])
            r = run("dbf2adb", s.write("wide.dbf", build_dbf([(b"ID", "+", 8, 0)], [])),
                    s.path("wide.adb"))
            self.assertEqual(r.returncode, 1)
            self.assertIn("field 1 (ID) of this dBase III file has type '+' (autoincrement)",
                          r.stderr)

    def test_refused(self):
        good = [(b"A", "C", 4, 0)]
        cases = [
            ("31 fields", build_dbf([(b"F%d" % i, "C", 2, 0) for i in range(31)], []),
             "31 fields: an AppleWorks data base holds at most 30 categories"),
            ("only memo fields", build_dbf([(b"M", "M", 10, 0)], []), "no fields to convert"),
            ("an integer field", build_dbf(good + [(b"I", "I", 4, 0)], []),
             "field 2 (I) of this dBase III file has type 'I' (binary integer), which "
             "AppleWorks cannot hold"),
            ("Visual FoxPro's currency", build_dbf(good + [(b"PRICE", "Y", 8, 4)], [], 0x30),
             "field 2 (PRICE) of this Visual FoxPro file has type 'Y' (currency), which "
             "AppleWorks cannot hold"),
            ("an unknown type", build_dbf(good + [(b"X", "Z", 4, 0)], [], 0x8B),
             "field 2 (X) of this dBase IV with memo file has type 'Z', which cannot be "
             "converted"),
            ("dBase 7 with memo", b"\x8c" + build_dbf(good, [])[1:],
             "a dBase 7 file (version byte $8C), which is not read"),
            ("dBase 7", dbase7([(b"NAME", "C", 10), (b"ID", "I", 4)]),
             "a dBase 7 file (version byte $04), which is not read"),
            ("a version byte", build_dbf(good, [], version=0x02), "version byte $02"),
            ("a record length", build_dbf(good, [])[:10] + b"\x09\x00" +
             build_dbf(good, [])[12:], "field list does not match"),
            ("cut short", build_dbf(good, [(False, [b"abcd"])] * 3)[:-6], "inside record 3"),
            ("a count past the data", build_dbf(good, [(False, [b"abcd"])], count=5)[:-1],
             "inside record 2"),
            ("no header", b"\x03abc", "shorter than its header"),
            ("a text file", b"NAME,AGE\r\n" * 10, "not a dBase III file"),
        ]
        for what, data, says in cases:
            with self.subTest(what), Scratch() as s:
                source = s.write("in.dbf", data)
                r = run("dbf2adb", source, s.path("out.adb"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(says, r.stderr)
                self.assertEqual(r.stderr.count("\n"), 1)
                self.assertEqual(s.names(), ["in.dbf"])


class DtfToAdb(unittest.TestCase):
    def convert(self, text, s, says=""):
        source = s.write("in.dtf", text)
        # A test converts into the same scratch target more than once.
        r = run("dtf2adb", "--force", source, s.path("out.adb"))
        self.assertEqual((r.returncode, r.stderr), (0, says))
        return walk_written(s.path("out.adb"))

    def test_dialects(self):
        spreadsheet = (b'Name,Amount,When,Note\n'
                       b'Ann,12.5,19871205,"said ""hi"", left"\n'
                       b'\n'
                       b'Bob,,,"two\nlines"\n'
                       b'  Cy  , 3 ,00000704,')
        dbase = (b'"Name","Amount","When","Note"\r\n'
                 b'"Ann",12.5,19871205,"said ""hi"", left"\r\n'
                 b'"Bob",,,"two lines"\r\n'
                 b'"Cy",3,00000704,""\r\n\x1a')
        tabs = (b'Name\tAmount\tWhen\tNote\r'
                b'Ann\t12.5\t19871205\tsaid "hi", left\r'
                b'Bob\t\t\ttwo lines\r'
                b'Cy\t3\t00000704\t\r')
        expected = [{0: b"Ann", 1: b"12.5", 2: b"\xc087L 5", 3: b'said "hi", left'},
                    {0: b"Bob", 3: b"two lines"},
                    {0: b"Cy", 1: b"3", 2: b"\xc000G 4"}]
        for what, text in (("spreadsheet", spreadsheet), ("dBase", dbase), ("tabs", tabs),
                           ("UTF-8 with a byte order mark", b"\xef\xbb\xbf" + spreadsheet)):
            with self.subTest(what), Scratch() as s:
                walked = self.convert(text, s)
                self.assertEqual(walked["names"], [b"Name", b"Amount", b"When", b"Note"])
                self.assertEqual(walked["records"], expected)

    def test_names_values_and_limits(self):
        with Scratch() as s:
            text = (b'"A name longer than twenty",,"Caf\xc3\xa9",T\n'
                    b'1,2,3,"' + b"v" * 200 + b'"\n'
                    b'a,,,\n')
            walked = self.convert(text, s, "dtf2adb: 1 character outside ASCII replaced by "
                                           "'?'\ndtf2adb: 1 value longer than 127 characters "
                                           "cut\n")
            self.assertEqual(walked["names"], [b"A name longer than t", b"Category 2",
                                               b"Caf?", b"T"])
            self.assertEqual(walked["records"],
                             [{0: b"1", 1: b"2", 2: b"3", 3: b"v" * 127}, {0: b"a"}])
            # A tab inside quotes, where the quick scan of a field gives way.
            self.assertEqual(self.convert(b'"a","b"\r\n"x\ty","z"\r\n', s,
                                          "dtf2adb: 1 character outside ASCII replaced by "
                                          "'?'\n")["records"],
                             [{0: b"x?y", 1: b"z"}])
            # A time column, and an empty data base.
            self.assertEqual(self.convert(b"At\r\n23:59\r\n\r\n00:00\r\n", s)["records"],
                             [{0: b"\xd4X59"}, {0: b"\xd4A00"}])
            self.assertEqual(self.convert(b"Only names\r\n", s)["records"], [])
            # All 30 categories AppleWorks holds: two columns on the single-record screen.
            wide = self.convert(b",".join(b"c%d" % i for i in range(30)) + b"\r\n" +
                                b",".join(b"%d" % i for i in range(30)) + b"\r\n", s)
            self.assertEqual(wide["records"], [{i: b"%d" % i for i in range(30)}])

    def test_refused(self):
        cases = [
            ("empty", b"", "the file is empty"),
            ("31 columns", b",".join(b"c%d" % i for i in range(31)) + b"\r\n",
             "31 fields: an AppleWorks data base holds at most 30"),
            ("a field too many", b"a,b\r\n1,2\r\n1,2,3\r\n", "line 3 has more fields"),
            ("an open quote", b"a,b\r\n1,2\r\n\"3,4\r\n5,6\r\n", "begun in line 3 never ends"),
            ("32768 records", b"a\n" + b"1\n" * 32768, "more than 32767 records"),
        ]
        for what, data, says in cases:
            with self.subTest(what), Scratch() as s:
                source = s.write("in.dtf", data)
                r = run("dtf2adb", source, s.path("out.adb"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(says, r.stderr)
                self.assertEqual(s.names(), ["in.dtf"])
        # Empty fields past the names are no harm.
        with Scratch() as s:
            self.assertEqual(self.convert(b"a,b\r\n1,2,,\r\n", s)["records"], [{0: b"1", 1: b"2"}])


if __name__ == "__main__":
    unittest.main()
