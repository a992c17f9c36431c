#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a data base of about SIZE megabytes in one of the formats the data
base converters read, for the throughput benchmark: an AppleWorks data base
(adb), a dBase III file (dbf) or a delimited ASCII file (dtf).
Usage: db_generate.py adb|dbf|dtf MEGABYTES OUTPUT"""
import random
import sys

WORDS = ("apple dos file panel disk record word line shell convert base field value "
         "street north river hill main oak").split()
MONTHS = "ABCDEFGHIJKL"


def text(rng, longest):
    out = ""
    while True:
        word = rng.choice(WORDS).capitalize() if not out else rng.choice(WORDS)
        if len(out) + len(word) + 1 > longest:
            return out or word[:longest]
        out += (" " if out else "") + word


def row(rng):
    """Twelve values of a record as the PC side writes them."""
    return [text(rng, 30), text(rng, 40), text(rng, 24), "%05d" % rng.randrange(100000),
            "%d" % rng.randrange(1, 5000), "%d.%02d" % (rng.randrange(10000), rng.randrange(100)),
            "19%02d%02d%02d" % (rng.randrange(1, 100), rng.randrange(1, 13), rng.randrange(1, 29)),
            "%02d:%02d" % (rng.randrange(24), rng.randrange(60)), text(rng, 60),
            rng.choice("TF"), text(rng, 50), text(rng, 70)]


NAMES = ["Name", "Street", "City", "Zip", "Number", "Amount", "Date", "Time", "Notes",
         "Paid", "Comment", "Remarks"]


def adb_value(i, v):
    if i == 6:
        return b"\xC0" + v[2:4].encode() + MONTHS[int(v[4:6]) - 1].encode() + \
            ("%2d" % int(v[6:])).encode()
    if i == 7:
        return b"\xD4" + bytes([0x41 + int(v[:2])]) + v[3:].encode()
    return v.encode()


def write_adb(rng, size, out):
    n = len(NAMES)
    header = bytearray(357 + 22 * n)
    header[0:2] = (len(header) - 2).to_bytes(2, "little")
    header[35] = n
    for i, name in enumerate(NAMES):
        at = 357 + 22 * i
        header[at] = len(name)
        header[at + 1:at + 1 + len(name)] = name.encode()
    out.write(header + b"\x01\x00\xFF")
    written = len(header) + 3
    while written < size:
        body = b""
        skip = 0
        for i, v in enumerate(row(rng)):
            if rng.random() < 0.1:
                skip += 1
                continue
            if skip:
                body += bytes([0x80 + skip])
                skip = 0
            value = adb_value(i, v)
            body += bytes([len(value)]) + value
        body += b"\xFF"
        out.write(len(body).to_bytes(2, "little") + body)
        written += 2 + len(body)
    out.write(b"\xFF\xFF")


def write_dbf(rng, size, out):
    # Wide records: AppleWorks counts at most 32,767 of them.
    fields = [(name, "C", 80) for name in NAMES] + [("EXTRA%d" % i, "C", 60) for i in range(5)]
    length = 1 + sum(f[2] for f in fields)
    count = size // length
    header = bytearray(32)
    header[0] = 3
    header[1:4] = bytes([126, 12, 24])
    header[4:8] = count.to_bytes(4, "little")
    header[8:10] = (32 + 32 * len(fields) + 1).to_bytes(2, "little")
    header[10:12] = length.to_bytes(2, "little")
    for name, kind, width in fields:
        d = bytearray(32)
        d[0:len(name)] = name.upper()[:10].encode()
        d[11], d[16] = ord(kind), width
        header += d
    out.write(bytes(header) + b"\r")
    for k in range(count):
        values = row(rng) + [text(rng, 60) for _ in range(5)]
        record = (b"*" if k % 50 == 49 else b" ") + b"".join(
            v.encode().ljust(f[2]) for v, f in zip(values, fields))
        out.write(record)
    out.write(b"\x1a")


def write_dtf(rng, size, out):
    names = NAMES + ["Extra %d" % i for i in range(8)]
    out.write((",".join('"%s"' % n for n in names) + "\r\n").encode())
    written = 0
    while written < size:
        values = row(rng) + [text(rng, 40) for _ in range(8)]
        line = (",".join('"%s"' % v.replace('"', '""') for v in values) + "\r\n").encode()
        out.write(line)
        written += len(line)


def main():
    kind, megabytes, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    rng = random.Random(1)
    with open(path, "wb") as out:
        {"adb": write_adb, "dbf": write_dbf, "dtf": write_dtf}[kind](
            rng, int(megabytes * 1024 * 1024), out)


if __name__ == "__main__":
    main()
