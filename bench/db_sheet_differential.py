#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the data base and spreadsheet converters of two builds on the same
inputs and reports every difference in what they write, print or exit with:
for a change meant to keep the output byte for byte (a faster reader or
writer). The inputs are made here from a seed: random AppleWorks data bases
and spreadsheets, dBase files, delimited files and Lotus worksheets, with
the values the converters treat apart (coded dates and times, numbers with
and without leading zeros, blanks and NULs around values, quotes doubled,
line breaks inside quotes, bytes outside ASCII), the given fixture files,
and each of those damaged (cut short, bytes changed, inserted or removed);
some are bigger than a read buffer so that records and fields cross its
end. Each input is converted from its file and again from a pipe.
Usage: bench/db_sheet_differential.py OLD_BUILD NEW_BUILD [COUNT [SEED]] [-- FIXTURE...]"""
import os
import struct
import subprocess
import sys

import differential

# the kind of input: the converters that read it
CONVERTERS = {"adb": ["adb2dbf", "adb2dtf"], "dbf": ["dbf2adb"], "dtf": ["dtf2adb"],
              "asp": ["asp2wk1"], "wk1": ["wk12asp"]}
WORDS = "apple dos file panel disk record word line shell base field value the".split()
ODD = ["", " ", "  x ", '"q"', 'a"b', "0", "00", "-1", "1.", ".5", "1.50", "-0.25", "007",
       "123456789012345678901", "-", "1e5", "19991231", "20000229", "19000229", "00000000",
       "12:34", "24:00", "9:00", "?", "T"]


def text(rng, longest):
    r = rng.random()
    if r < 0.5:
        s = " ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 6)))
    elif r < 0.6:
        s = "".join(chr(rng.randint(0x20, 0x7E)) for _ in range(rng.randint(0, 30)))
    elif r < 0.7:
        s = rng.choice(ODD)
    elif r < 0.8:
        s = ("%d" % rng.randint(-99999, 99999) if rng.random() < 0.5 else
             "%d.%0*d" % (rng.randint(-999, 9999), rng.randint(1, 4), rng.randint(0, 999)))
    elif r < 0.9:
        s = "%04d%02d%02d" % (rng.choice([1900, 1901, 1950, 1999, 2000, 2024, 0, 1]),
                              rng.randint(0, 13), rng.randint(0, 32))
    else:
        s = "%02d:%02d" % (rng.randint(0, 25), rng.randint(0, 61))
    if rng.random() < 0.15:
        s = " " * rng.randint(0, 3) + s + " " * rng.randint(0, 3)
    return s[:longest]


def raw_text(rng, longest):
    """Text with now and then a byte of any value or a UTF-8 sequence."""
    b = bytearray(text(rng, longest).encode())
    if b and rng.random() < 0.1:
        for _ in range(rng.randint(1, 3)):
            b[rng.randrange(len(b))] = rng.randrange(256)
    if rng.random() < 0.05:
        b += "é€".encode()
    return bytes(b[:longest])


def records(rng):
    """Mostly a few, now and then enough to fill a read buffer or two."""
    return rng.randint(0, 60) if rng.random() < 0.9 else rng.randint(400, 2500)


def adb_input(rng):
    n = rng.randint(1, 30)
    names = [raw_text(rng, 20) or b"N" for _ in range(n)]
    extra = rng.choice([0, 0, 0, 20, 100])  # AppleWorks 5 headers are longer
    header = bytearray(357 + extra + 22 * n)
    header[0:2] = (len(header) - 2).to_bytes(2, "little")
    header[35] = n
    header[36:38] = rng.randint(0, 0x7FFF).to_bytes(2, "little")
    reports = rng.choice([0, 0, 1])
    header[38] = reports
    header[218] = rng.choice([0, 0, 30])
    for i, name in enumerate(names):
        at = 357 + extra + 22 * i
        header[at] = len(name)
        header[at + 1:at + 1 + len(name)] = name
    out = bytearray(header) + bytes(600 * reports) + b"\x01\x00\xFF"
    months = "ABCDEFGHIJKL"
    for _ in range(records(rng)):
        body, skip = b"", 0
        for _ in range(n if rng.random() < 0.8 else n + rng.randint(0, 5)):
            if rng.random() < 0.2:
                skip += 1
                continue
            if skip:
                body += bytes([0x80 + skip])
                skip = 0
            r = rng.random()
            if r < 0.15:
                v = (b"\xC0" + b"%02d" % rng.choice([0, 1, 50, 99, rng.randint(0, 99)]) +
                     rng.choice(months + "M@").encode() +
                     rng.choice(["%2d" % rng.randint(1, 31), "%02d" % rng.randint(0, 33),
                                 " 0", "x1"]).encode())
            elif r < 0.2:
                v = (b"\xC2" + b"%04d" % rng.choice([1900, 2000, 2024, 1, 0, rng.randint(0, 9999)])
                     + rng.choice(months).encode() + b"%2d" % rng.randint(1, 31))
            elif r < 0.3:
                v = (b"\xD4" + bytes([rng.choice([0x40, 0x41, 0x58, 0x59, rng.randint(0x41, 0x58)])])
                     + b"%02d" % rng.randint(0, 61))
            elif r < 0.33:
                v = bytes(rng.randrange(256) for _ in range(rng.randint(1, 20)))
            else:
                v = raw_text(rng, 127)
            v = v or b" "
            body += bytes([len(v)]) + v
        body += b"\xFF"
        out += len(body).to_bytes(2, "little") + body
    return bytes(out + b"\xFF\xFF")


def dbf_input(rng):
    fields = []
    for i in range(rng.randint(1, 35)):
        kind = rng.choice("CCCCNNDLFM")
        width = {"C": rng.randint(1, 80), "N": rng.randint(1, 19), "F": rng.randint(1, 19),
                 "D": 8, "L": 1, "M": 10}[kind]
        name = b"F%d" % i if rng.random() < 0.8 else raw_text(rng, 10)
        fields.append((name, kind, width))
    count = records(rng)
    stated = count if rng.random() < 0.8 else rng.choice([0, count + 3, max(0, count - 2)])
    names = b""
    if rng.random() < 0.2:  # the category names adb2dbf keeps after the field list
        names = b"AWNAMES" + b"".join(bytes([len(x)]) + x
                                      for x in (raw_text(rng, 20) or b"n" for _ in fields))
    header = bytearray(32)
    header[0] = rng.choice([3, 3, 3, 0x83, 0x30, 4])
    header[1:4] = bytes([126, 12, 24])
    header[4:8] = stated.to_bytes(4, "little")
    header[8:10] = (32 + 32 * len(fields) + 1 + len(names)).to_bytes(2, "little")
    header[10:12] = (1 + sum(f[2] for f in fields)).to_bytes(2, "little")
    for name, kind, width in fields:
        d = bytearray(32)
        d[0:len(name[:10])] = name[:10]
        d[11], d[16] = ord(kind), width
        if kind in "NF":
            d[17] = rng.randint(0, 3)
        header += d
    out = bytearray(header) + b"\r" + names
    for _ in range(count):
        out += rng.choice(b"  *").to_bytes(1, "little")
        for name, kind, width in fields:
            if kind == "L":
                v = rng.choice([b"T", b"F", b"?", b" ", b"Y"])
            else:
                v = text(rng, 8).encode() if kind == "D" else raw_text(rng, width)
            if rng.random() < 0.5:
                v = v.rjust(width)
            out += v.ljust(width, rng.choice([b" ", b" ", b"\0"]))[:width]
    if rng.random() < 0.8:
        out += b"\x1a"
    return bytes(out)


def dtf_input(rng):
    sep = rng.choice(",,,\t;")
    n = rng.randint(1, 31)

    def field(s):
        if rng.random() < 0.7 or sep in s or '"' in s:
            return '"' + s.replace('"', '""') + '"'
        return s
    lines = [sep.join(field(text(rng, 20)) for _ in range(n))]
    ragged = rng.random() < 0.2  # lines of other lengths than the first
    for _ in range(records(rng)):
        values = []
        for _ in range(rng.randint(0, n + 2) if ragged and rng.random() < 0.2 else n):
            s = text(rng, 60)
            r = rng.random()
            if r < 0.03:
                s = s + rng.choice(["\r\n", "\n", "\r"]) + s
            elif r < 0.05:
                s = "x" * rng.randint(100, 700)
            elif r < 0.08:
                values.append(rng.choice(['"ab"cd', '  "x" ', '\0"nul"', '"q"  ', '"x"y"z"']))
                continue
            values.append(field(s))
        lines.append(sep.join(values))
        if rng.random() < 0.05:
            lines.append("")
    eol = rng.choice(["\r\n", "\r\n", "\n", "\r"])
    data = (eol.join(lines) + rng.choice([eol, "", eol + "\x1a"])).encode()
    return (b"\xef\xbb\xbf" + data) if rng.random() < 0.1 else data


def asp_input(rng):
    header = bytearray(300)
    for i in range(4, 131):
        header[i] = rng.choice([9, 9, 12, 0])
    header[131], header[132] = ord(rng.choice("RrCc")), ord(rng.choice("AaMm"))
    header[136], header[137] = ord("1"), rng.randint(0, 5)
    header[138], header[139], header[140] = rng.randint(0, 3), rng.randint(0, 7), rng.randint(0, 4)
    v30 = rng.random() < 0.5
    header[242] = 30 if v30 else 0
    out = bytearray(header) + (b"\0\0" if v30 else b"")
    tokens = [bytes([0xF9, 0xFE, 0xFF, 0, 0, 0xF4, 0xF8, 0xFD]) + struct.pack("<d", 2.0),
              bytes([0xFD]) + struct.pack("<d", 3.0),
              bytes([0xE5, 0xF9, 0xFF, 0xFF, 0, 0, 0xF6, 0xF9, 0x01, 0x01, 0, 0, 0xF0])]
    rows = rng.randint(0, 12) if rng.random() < 0.9 else rng.randint(200, 999)
    for row in sorted(rng.sample(range(1, 1000), rows)):
        body = bytearray(struct.pack("<H", row))
        for _ in range(rng.randint(0, 40)):
            r = rng.random()
            if r < 0.15:
                body += bytes([0x80 + rng.randint(1, 5)])
                continue
            if r < 0.5:
                e = bytes([rng.choice([0, 2, 0x10, 0x11, 0x12, 0x13, 0x14, 0x50, 0x20])]) + (
                    raw_text(rng, 70) or b"a")
            elif r < 0.6:
                e = bytes([0x20 | rng.randint(0, 3), ord(rng.choice("-=*"))])
            elif r < 0.8:
                e = bytes([0xA0 | rng.randint(0, 0x1F), rng.randint(0, 7)]) + struct.pack(
                    "<d", rng.choice([0.0, 1.5, -2.0, 1e300, rng.random() * 1e6]))
            else:
                t = rng.choice(tokens + [bytes(rng.randrange(256) for _ in range(12))])
                if rng.random() < 0.2:
                    s = raw_text(rng, 20)
                    e = bytes([0x80 | rng.randint(0, 0x1F), 0x08 | rng.randint(0, 7), len(s)]) + s + t
                else:
                    e = bytes([0x80 | rng.randint(0, 0x1F), rng.randint(0, 7)]) + struct.pack(
                        "<d", rng.random()) + t
            body += bytes([len(e[:127])]) + e[:127]
        body += b"\xff"
        out += struct.pack("<H", len(body)) + body
    return bytes(out + b"\xff\xff")


def wk1_input(rng):
    def record(kind, body):
        return struct.pack("<HH", kind, len(body)) + body
    out = record(0, struct.pack("<H", 0x406))
    out += record(6, struct.pack("<HHHH", 0, 0, rng.randint(0, 130), rng.randint(0, 1100)))
    for _ in range(rng.randint(0, 10)):
        out += record(8, struct.pack("<HB", rng.randint(0, 260), rng.randint(0, 80)))
    codes = [bytes([1, 0x80, 0x80, 0, 0x80, 0, 0x10, 3]),
             bytes([0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 3]),
             bytes([1, 0, 0, 0, 0, 1, 0, 2, 0, 0x50, 2, 3])]
    for _ in range(rng.randint(0, 80) if rng.random() < 0.9 else rng.randint(2000, 8000)):
        col, row = ((rng.randint(0, 130), rng.randint(0, 1100)) if rng.random() < 0.01 else
                    (rng.randint(0, 126), rng.randint(0, 998)))
        head = bytes([rng.randrange(256)]) + struct.pack("<HH", col, row)
        r = rng.random()
        if r < 0.35:
            out += record(15, head + rng.choice(b"'\"^\\|").to_bytes(1, "little") +
                          raw_text(rng, 120) + b"\0")
        elif r < 0.55:
            out += record(14, head + struct.pack("<d", rng.choice([0.0, -1.5, 1e10, rng.random()])))
        elif r < 0.65:
            out += record(13, head + struct.pack("<h", rng.randint(-32768, 32767)))
        else:
            code = rng.choice(codes + [bytes(rng.randrange(256) for _ in range(rng.randint(1, 15)))])
            out += record(16, head + struct.pack("<dH", rng.random(), len(code)) + code)
            if rng.random() < 0.3:
                out += record(51, head + raw_text(rng, 30) + b"\0")
        if rng.random() < 0.05:
            out += record(rng.randrange(0x70), bytes(rng.randrange(256)
                                                     for _ in range(rng.randint(0, 20))))
    return out + record(1, b"")


MAKERS = {"adb": adb_input, "dbf": dbf_input, "dtf": dtf_input, "asp": asp_input,
          "wk1": wk1_input}


def damaged(rng, data):
    data = bytearray(data)
    r = rng.random()
    if r < 0.3 and data:
        del data[rng.randrange(len(data)):]
    elif r < 0.7:
        for _ in range(rng.randint(1, 4)):
            if data:
                data[rng.randrange(len(data))] = rng.randrange(256)
    elif r < 0.85 and data:
        at = rng.randrange(len(data))
        del data[at:at + rng.randint(1, 8)]
    else:
        at = rng.randrange(len(data) + 1)
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
    return bytes(data)


def run(program, source, work):
    """Exit status, standard output and error, and target bytes (or None)
    of the program given the file, then the same given it through a pipe."""
    target = os.path.join(work, "out")
    if os.path.exists(target):
        os.unlink(target)
    env = dict(os.environ, SOURCE_DATE_EPOCH="615470400")
    p = subprocess.run([program, source, "out"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = open(target, "rb").read() if os.path.exists(target) else None
    with open(source, "rb") as f:
        q = subprocess.run([program, "-", "-"], cwd=work, env=env, stdin=f,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    build = os.path.dirname(program).encode()
    return (p.returncode, p.stdout, p.stderr.replace(build, b"BUILD"), out, q.returncode,
            q.stdout, q.stderr.replace(build, b"BUILD"))




def main():
    old, new, count, rng, fixtures = differential.arguments(__doc__)
    jobs = []
    known = {}
    for path in fixtures:
        kind = path.rsplit(".", 1)[-1].lower()
        data = open(path, "rb").read()
        known.setdefault(kind, []).append(data)
        for program in CONVERTERS.get(kind, []):
            jobs.append((old, new, len(jobs), path, data, program))
    for i in range(count):
        kind = rng.choice(list(MAKERS))
        if known.get(kind) and rng.random() < 0.25:
            data, name = damaged(rng, rng.choice(known[kind])), "damaged fixture %d" % i
        else:
            data, name = MAKERS[kind](rng), "input %d" % i
            if rng.random() < 0.3:
                data, name = damaged(rng, data), "damaged input %d" % i
        for program in CONVERTERS[kind]:
            jobs.append((old, new, len(jobs), name, data, program))
    differential.run_all(jobs, run, "dbdiff", "runs (each from a file and from a pipe)")


if __name__ == "__main__":
    main()
