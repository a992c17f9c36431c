#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes large word processor inputs for the converter benchmarks: ASCII text
(paragraphs of 1 to 80 words, some empty lines, tabs, CR LF ends), Apple ][
text as DOS 3.3 writes it (bit 7 set, CR ends) and a WordPerfect 5.1
document with the codes a real one has (soft returns at wrapped lines, bold
and underline, tabs, centred lines, font changes).
Usage: doc_gen.py txt|gwp|wp MEGABYTES PATH"""
import random
import struct
import sys

WORDS = b"the of letter word page paragraph apple works perfect disk text line".split()


def text(size):
    rng = random.Random(2)
    out = bytearray()
    while len(out) < size:
        line = bytearray()
        for i in range(rng.randrange(80)):
            if i:
                line += b"\t" if rng.random() < 0.03 else b" "
            line += rng.choice(WORDS)
        out += line + b"\r\n"
    return bytes(out)


def apple_text(size):
    return bytes(b | 0x80 for b in text(size) if b != 0x0A)


def group(code, sub, body):
    n = struct.pack("<H", len(body) + 4)
    return bytes([code, sub]) + n + body + n + bytes([sub, code])


def wordperfect(size):
    rng = random.Random(3)
    out = bytearray(b"\xffWPC" + struct.pack("<I", 16) + bytes([1, 0x0A, 0, 1, 0, 0, 0, 0]))
    while len(out) < size:
        if rng.random() < 0.05:
            out += b"\xc1\xe0\x0a\x00\x61\x13\x17\x00\xc1"  # centre this line
        column = 0
        for _ in range(rng.randint(1, 80)):
            w = rng.choice(WORDS)
            if rng.random() < 0.1:
                w = b"\xc3\x0c\xc3" + w + b"\xc4\x0c\xc4"
            elif rng.random() < 0.05:
                w = b"\xc3\x0e\xc3" + w + b"\xc4\x0e\xc4"
            if rng.random() < 0.02:
                out += group(0xD1, 0x01, bytes(28))
            sep = b" "
            column += len(w) + 1
            if column > 65:
                sep, column = b"\x0d", 0
            elif rng.random() < 0.03:
                sep = b"\xc1\x00\x00\x00\xb0\x04\x00\x00\xc1"
            out += w + sep
        out += b"\x0a"
    return bytes(out)


def main():
    kind, megabytes, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    size = int(megabytes * 1024 * 1024)
    make = {"txt": text, "gwp": apple_text, "wp": wordperfect}[kind]
    with open(path, "wb") as f:
        f.write(make(size))


if __name__ == "__main__":
    main()
