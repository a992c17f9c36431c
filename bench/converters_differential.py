#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the word processor converters of two builds on the same inputs and
reports every difference in what they write, print or exit with: for a
change meant to keep the output byte for byte (a faster reader or writer).
The inputs are made here from a seed: random text and Apple ][ text, random
WordPerfect 4.2 and 5.x documents with the codes the readers know, AppleWorks
files written by the first build's txt2awp and wp2awp, the given fixture
files, and each of those damaged (cut short, bytes changed, inserted or
removed); some are bigger than a read buffer so that runs and codes cross
its end.
Usage: bench/converters_differential.py OLD_BUILD NEW_BUILD [COUNT [SEED]] [-- FIXTURE...]"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import differential

# converter: the kind of input it reads
CONVERTERS = {"awp2txt": "awp", "txt2awp": "txt", "awp2wp": "awp", "gwp2txt": "gwp",
              "gwp2wp": "gwp", "wp2awp": "wp", "txt2gwp": "txt", "wp2gwp": "wp"}
WORDS = b"the of a letter word page paragraph apple works perfect disk text line".split()


def size_of(rng):
    """Mostly small, some past a 128 KB buffer or two."""
    r = rng.random()
    if r < 0.6:
        return rng.randrange(0, 600)
    if r < 0.9:
        return rng.randrange(600, 20000)
    return rng.randrange(120000, 300000)


def words_text(rng, size, extra):
    out = bytearray()
    while len(out) < size:
        r = rng.random()
        if r < 0.7:
            out += rng.choice(WORDS)
            out += b" " if rng.random() < 0.9 else b""
        elif r < 0.75:
            out += b"x" * rng.randrange(50, 200)  # a word longer than a line
        elif r < 0.8:
            out += b" " * rng.randrange(1, 70)
        else:
            out += rng.choice(extra)
    return bytes(out[:size])


def text_input(rng):
    return words_text(rng, size_of(rng), [b"\r\n", b"\n", b"\r", b"\t", b"\x00", b"\x7f",
                                          b"\xc3\xa9", b"\xe2\x82\xac", b"\xe2\x82", b"\xff",
                                          b"\x0c", bytes([rng.randrange(256)])])


def apple_input(rng):
    plain = words_text(rng, size_of(rng), [b"\r", b"\r\x00\x00\x00", b"\n", b"\r\n", b"\t",
                                           b"\x00", b"\x01", bytes([rng.randrange(256)])])
    high = rng.random()
    return bytes(b | 0x80 if rng.random() < high else b for b in plain)


def wp_group(code, sub, body):
    n = struct.pack("<H", len(body) + 4)
    return bytes([code, sub]) + n + body + n + bytes([sub, code])


FIXED = [4, 9, 11, 3, 3, 5, 6, 7, 4, 5, 6, 6, 8, 10, 10, 12]


def wp5_code(rng):
    r = rng.random()
    if r < 0.3:
        return bytes([rng.choice([0x0A, 0x0D, 0x0B, 0x0C, 0x02, 0x09, 0x00, 0x8C, 0x90, 0x93,
                                  0x99, 0xA0, 0xA9, 0xAB, 0x80, 0xBF])])
    if r < 0.75:
        code = rng.randrange(0xC0, 0xD0)
        body = bytearray(rng.randrange(256) for _ in range(FIXED[code - 0xC0] - 2))
        if code in (0xC3, 0xC4):
            body[0] = rng.choice([5, 6, 12, 14, 1])
        if code == 0xC1:
            body[0] = rng.choice([0x00, 0x60, 0x80, 0xC0, 0xC8, 0xE0, 0x10])
        if code == 0xC0 and rng.random() < 0.5:
            body[0], body[1] = rng.randrange(0x20, 0x7F), 0
        return bytes([code]) + bytes(body) + bytes([code])
    if r < 0.85:
        return wp_group(0xD0, 0x06, bytes([rng.randrange(5), rng.randrange(5)]))
    if r < 0.9:  # line spacing, old and new
        return wp_group(0xD0, 0x02, bytes(rng.randrange(4) for _ in range(rng.choice([2, 4, 6]))))
    return wp_group(rng.randrange(0xD0, 0x100), rng.randrange(16),
                    bytes(rng.randrange(256) for _ in range(rng.randrange(40))))


def wp5_input(rng):
    text = bytearray(b"\xffWPC")
    packets = bytes(rng.randrange(256) for _ in range(rng.choice([0, 0, 20, 200])))
    text += struct.pack("<I", 16 + len(packets)) + bytes([1, 0x0A, 0, rng.randrange(2), 0, 0,
                                                          0, 0]) + packets
    size = size_of(rng)
    while len(text) < size:
        text += rng.choice(WORDS) + (b" " if rng.random() < 0.8 else b"")
        if rng.random() < 0.3:
            text += wp5_code(rng)
    return bytes(text)


GROUP42 = [6, 4, 3, 5, 5, 6, 4, 6, 8, 42, 3, 6, 4, 3, 4, 3, 6, 0, 0, 4, 4, 4, 6, 0, 4, 4, 4,
           4, 0, 24, 4, 0, 4, 3, 0, 150, 6, 23, 11, 3, 3, 0, 0, 32, 4, 0, 44, 18, 6, 106, 0,
           100, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0]


def wp42_code(rng):
    if rng.random() < 0.5:
        return bytes([rng.choice([0x0A, 0x0D, 0x0B, 0x0C, 0x09, 0x00, 0x7F, 0x81, 0x82, 0x8C,
                                  0x94, 0x95, 0x9C, 0x9D, 0xA0, 0xA9, 0xBC, 0xBD, 0x83, 0x84,
                                  rng.randrange(0x80, 0xC0)])])
    code = rng.randrange(0xC0, 0xFF)
    length = GROUP42[code - 0xC0]
    if length == 0:
        body = bytes(rng.choice([rng.randrange(0x20, 0x7F), 0x0A]) for _ in
                     range(rng.randrange(30)))
    else:
        body = bytes(rng.randrange(0x20, 0xC0) for _ in range(length - 2))
    return bytes([code]) + body + bytes([code])


def wp42_input(rng):
    text = bytearray()
    size = size_of(rng)
    while len(text) < size:
        text += rng.choice(WORDS) + (b" " if rng.random() < 0.8 else b"")
        if rng.random() < 0.3:
            text += wp42_code(rng)
    return bytes(text)


def damaged(rng, data):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 6)):
        r = rng.random()
        if r < 0.2 and data:
            del data[rng.randrange(len(data)):]
        elif r < 0.5 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif r < 0.7:
            at = rng.randrange(len(data) + 1)
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 8)))
        elif r < 0.9 and data:
            at = rng.randrange(len(data))
            del data[at:at + rng.randrange(1, 8)]
        else:
            at = rng.randrange(len(data) + 1)
            data[at:at] = wp5_code(rng) if rng.random() < 0.5 else wp42_code(rng)
    return bytes(data)


def run(program, source, work):
    """(exit status, standard error, target bytes or None) of one run in `work`."""
    target = os.path.join(work, "out")
    if os.path.exists(target):
        os.unlink(target)
    env = dict(os.environ, SOURCE_DATE_EPOCH="615470400")
    p = subprocess.run([program, source, "out"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = p.stderr.replace(os.path.dirname(program).encode(), b"BUILD")
    out = open(target, "rb").read() if os.path.exists(target) else None
    return p.returncode, p.stdout, err, out




def awp_of(old, data, program):
    """An AppleWorks file the old build's `program` makes of `data`."""
    work = tempfile.mkdtemp(prefix="convdiff.")
    try:
        with open(os.path.join(work, "in"), "wb") as f:
            f.write(data)
        subprocess.run([os.path.join(old, program), "in", "out"], cwd=work,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        path = os.path.join(work, "out")
        return open(path, "rb").read() if os.path.exists(path) else b""
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    old, new, count, rng, fixtures = differential.arguments(__doc__)
    makers = {"txt": [text_input], "gwp": [apple_input], "wp": [wp5_input, wp42_input],
              "awp": [lambda r: awp_of(old, text_input(r), "txt2awp"),
                      lambda r: awp_of(old, wp5_input(r), "wp2awp")]}
    jobs = []
    for path in fixtures:
        data = open(path, "rb").read()
        for program in CONVERTERS:
            jobs.append((old, new, len(jobs), path, data, program))
    for i in range(count):
        program = rng.choice(list(CONVERTERS))
        data = rng.choice(makers[CONVERTERS[program]])(rng)
        name = "input %d" % i
        if rng.random() < 0.5:
            data, name = damaged(rng, data), "damaged input %d" % i
        jobs.append((old, new, len(jobs), name, data, program))
    differential.run_all(jobs, run, "convdiff", "runs")


if __name__ == "__main__":
    main()
