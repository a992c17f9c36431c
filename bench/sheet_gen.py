#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes large spreadsheets for bench/sheet_converters.sh: an AppleWorks
spreadsheet, or a Lotus worksheet with its cells row by row or column by
column, filling the 999 rows and 127 columns AppleWorks has with labels,
numbers and formulas until the file is about the size asked for.
Usage: sheet_gen.py asp|wk1|wk1-columns MEGABYTES PATH"""
import random
import struct
import sys

kind, megabytes, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
target = int(megabytes * 1024 * 1024)
ROWS, COLS = 999, 127
words = "the of shell file convert panel disk text word apple dos line record".split()


def label_text(size, row, col):
    """The same words for a cell whatever order the cells are made in."""
    pick = random.Random(row * 1000 + col)
    s = ""
    while len(s) < size:
        s += pick.choice(words) + " "
    return s[:size]


# Cell size such that the whole sheet is about the target size.
label_size = max(8, min(120, int(target / (ROWS * COLS) * 1.45)))


def cell(row, col):
    """('label', text) | ('number', value) | ('formula', value); every cell has one."""
    pick = (row * 7 + col * 3) % 20
    if pick < 12:
        return ("label", label_text(label_size, row, col))
    if pick < 17:
        return ("number", row * 1000.0 + col + 0.25)
    return ("formula", 2.0 * (row * 1000.0 + col))


def asp():
    header = bytearray(300)
    for i in range(4, 131):
        header[i] = 9
    header[131], header[132], header[136] = ord("R"), ord("A"), ord("1")
    header[138], header[139] = 2, 6
    out = bytearray(header)
    for row in range(1, ROWS + 1):
        body = bytearray(struct.pack("<H", row))
        for col in range(COLS):
            what, v = cell(row, col)
            if what == "label":
                e = bytes([2]) + v.encode()
            elif what == "number":
                e = bytes([0xA1, 0]) + struct.pack("<d", v)
            else:  # (left * 2): a reference to the cell on the left, times a constant
                e = (bytes([0x81, 0x80]) + struct.pack("<d", v) + bytes([0xF9, 0xFE, 0xFF, 0, 0, 0xF4, 0xF8, 0xFD])
                     + struct.pack("<d", 2.0))
            body += bytes([len(e)]) + e
        body += b"\xff"
        out += struct.pack("<H", len(body)) + body
        if len(out) >= target:
            break
    out += b"\xff\xff"
    return out


def wk1(by_columns):
    def rec(t, body):
        return struct.pack("<HH", t, len(body)) + body

    out = bytearray(rec(0, struct.pack("<H", 0x0406)))
    cells = [(r, c) for r in range(ROWS) for c in range(COLS)]
    # Rows to reach the size, then that block in the order asked for.
    per_row = 0
    for c in range(COLS):
        what, v = cell(1, c)
        per_row += 4 + 5 + (len(v) + 2 if what == "label" else 8 if what == "number" else 8 + 2 + 14)
    rows = min(ROWS, max(1, target // per_row))
    cells = [(r, c) for r in range(rows) for c in range(COLS)]
    if by_columns:
        cells.sort(key=lambda rc: (rc[1], rc[0]))
    for r, c in cells:
        what, v = cell(r + 1, c)
        head = struct.pack("<BHH", 0xFF, c, r)
        if what == "label":
            out += rec(15, head + b"'" + v.encode() + b"\0")
        elif what == "number":
            out += rec(14, head + struct.pack("<d", v))
        else:
            code = b"\x01" + struct.pack("<HH", 0xBFFF, 0x8000) + b"\x00" + struct.pack("<d", 2.0) + b"\x0b\x03"
            out += rec(16, head + struct.pack("<d", v) + struct.pack("<H", len(code)) + code)
    out += rec(1, b"")
    return out


data = asp() if kind == "asp" else wk1(kind == "wk1-columns")
with open(path, "wb") as f:
    f.write(data)
