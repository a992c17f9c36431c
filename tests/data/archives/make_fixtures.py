#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the archive fixtures of this folder from tests/data/appleworks and
tests/data/images.

The LZW/2, stored, deflate, bzip2 and disk archives are made by nulib2
(which must be installed); the squeezed ShrinkIt archive and the Binary II
files, which nulib2 reads but does not make, are written here and then
read back by `nulib2 -i` / `nulib2 -pb`, so that they are checked by a
reader we did not write. The files are committed; tests never run this.
"""
import heapq
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
STAMP = "2026-01-02 03:04:00"

# (path in the archive, source file, ProDOS type, aux type)
FILES = [
    ("DOCS/AW30TEST", "appleworks/aw30test.awp", 0x1A, 0x0000),
    ("DOCS/PRESIDNT", "appleworks/presidnt.adb", 0x19, 0x0000),
    ("MATHQUIZ", "appleworks/mathquiz.asp", 0x1B, 0x0000),
]


def crc16(data, crc):
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def squeeze(data):
    """Run-length codes then Huffman codes `data` as SQ does: the tree
    (node count, pairs of children, leaves as -(symbol + 1)) and the codes,
    low bit first, ending with the stop symbol 256."""
    runs = []
    i = 0
    while i < len(data):
        c = data[i]
        n = 1
        while i + n < len(data) and data[i + n] == c and n < 255:
            n += 1
        runs.append(c)
        if c == 0x90:
            runs.append(0)
        if n >= 3:
            runs += [0x90, n]
            i += n
        else:
            i += 1
    syms = runs + [256]
    freq = {}
    for s in syms:
        freq[s] = freq.get(s, 0) + 1
    heap = [(f, k, ("leaf", s)) for k, (s, f) in enumerate(sorted(freq.items()))]
    heapq.heapify(heap)
    order = len(heap)
    while len(heap) > 1:
        f1, _, a = heapq.heappop(heap)
        f2, _, b = heapq.heappop(heap)
        heapq.heappush(heap, (f1 + f2, order, ("node", a, b)))
        order += 1
    root = heap[0][2]
    if root[0] == "leaf":
        root = ("node", root, root)
    nodes = []
    codes = {}

    def number(t, path):
        if t[0] == "leaf":
            codes[t[1]] = path
            return -(t[1] + 1)
        idx = len(nodes)
        nodes.append(None)
        left = number(t[1], path + [0])
        right = number(t[2], path + [1])
        nodes[idx] = (left, right)
        return idx

    number(root, [])
    out = bytearray(struct.pack("<h", len(nodes)))
    for left, right in nodes:
        out += struct.pack("<hh", left, right)
    bits = [b for s in syms for b in codes[s]]
    for k in range(0, len(bits), 8):
        byte = 0
        for j, b in enumerate(bits[k:k + 8]):
            byte |= b << j
        out.append(byte)
    return bytes(out)


def squeezed_file(data, name):
    return struct.pack("<HH", 0xFF76, sum(data) & 0xFFFF) + name.encode() + b"\0" + squeeze(data)


def nufx_when():
    # second, minute, hour, year - 1900, day - 1, month - 1, filler, weekday
    return bytes([0, 4, 3, 126, 1, 0, 0, 6])


def nufx_squeezed(files):
    records = b""
    for path, data, ftype, aux in files:
        name = path.replace("/", ":").encode()
        packed = squeeze(data)
        threads = struct.pack("<HHHHII", 3, 0, 0, 0, len(name), len(name))
        threads += struct.pack("<HHHHII", 2, 1, 0, crc16(data, 0xFFFF), len(data), len(packed))
        attrs = struct.pack("<HHIHHIIIH", 60, 3, 2, 1, ord(":"), 0xE3, ftype, aux, 1)
        attrs += nufx_when() * 3 + struct.pack("<HH", 0, 0)
        body = attrs + threads
        records += b"NuFX".translate(bytes.maketrans(b"NuFX", b"\x4e\xf5\x46\xd8"))
        records += struct.pack("<H", crc16(body, 0)) + body + name + packed
    master_tail = struct.pack("<I", len(files)) + nufx_when() * 2 + struct.pack("<H", 2)
    master_tail += bytes(8) + struct.pack("<I", 48 + len(records)) + bytes(6)
    master = b"\x4e\xf5\x46\xe9\x6c\xe5" + struct.pack("<H", crc16(master_tail, 0)) + master_tail
    return master + records


def prodos_stamp():
    date = (126 - 100 + 100) << 9 | 1 << 5 | 2  # 2026-01-02 as ProDOS keeps it (year 126)
    return struct.pack("<HBB", date, 4, 3)


def binary2(entries):
    out = b""
    for k, (path, data, ftype, aux, flags) in enumerate(entries):
        h = bytearray(128)
        h[0:3] = b"\x0a\x47\x4c"
        h[3] = 0xE3
        h[4] = ftype
        h[5:7] = struct.pack("<H", aux)
        h[7] = 0x0D if ftype == 0x0F else 1
        h[8:10] = struct.pack("<H", (len(data) + 511) // 512)
        h[10:14] = prodos_stamp()
        h[14:18] = prodos_stamp()
        h[18] = 0x02
        h[20:23] = struct.pack("<I", len(data))[:3]
        h[23] = len(path)
        h[24:24 + len(path)] = path.encode()
        h[125] = flags
        h[126] = 1
        h[127] = len(entries) - k - 1
        out += bytes(h) + data + bytes(-len(data) % 128)
    return out


def run(*cmd, cwd=None):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def main():
    if not shutil.which("nulib2"):
        sys.exit("nulib2 is needed to make the fixtures")
    files = []
    for path, src, ftype, aux in FILES:
        with open(os.path.join(DATA, src), "rb") as f:
            files.append((path, f.read(), ftype, aux))
    with tempfile.TemporaryDirectory() as tmp:
        for path, data, ftype, aux in files:
            host = os.path.join(tmp, "in", path + "#%02x%04x" % (ftype, aux))
            os.makedirs(os.path.dirname(host), exist_ok=True)
            with open(host, "wb") as f:
                f.write(data)
            run("touch", "-d", STAMP, host)
        for name, flag in [("aw-lzw2.shk", ""), ("aw-stored.shk", "0"),
                           ("aw-deflate.shk", "z"), ("aw-bzip2.shk", "zz")]:
            target = os.path.join(HERE, name)
            if os.path.exists(target):
                os.remove(target)
            run("nulib2", "-aer" + flag, target, "DOCS", "MATHQUIZ#1b0000", cwd=os.path.join(tmp, "in"))
        # An AppleWorks file whose aux type keeps its name's lower-case
        # letters, as AppleWorks writes them ("AppleWorks Test").
        os.makedirs(os.path.join(tmp, "case"))
        host = os.path.join(tmp, "case", "APPLEWORKS.TEST#1aee7b")
        shutil.copy(os.path.join(DATA, "appleworks", "aw30test.awp"), host)
        run("touch", "-d", STAMP, host)
        target = os.path.join(HERE, "aw-case.shk")
        if os.path.exists(target):
            os.remove(target)
        run("nulib2", "-ae", target, "APPLEWORKS.TEST#1aee7b", cwd=os.path.join(tmp, "case"))
        disk = os.path.join(tmp, "DIRTEST")
        shutil.copy(os.path.join(DATA, "images", "simple-dir-test.po"), disk)
        run("touch", "-d", STAMP, disk)
        target = os.path.join(HERE, "dirtest.sdk")
        if os.path.exists(target):
            os.remove(target)
        run("nulib2", "-ak", target, "DIRTEST", cwd=tmp)
    with open(os.path.join(HERE, "aw-squeeze.shk"), "wb") as f:
        f.write(nufx_squeezed(files))
    plain = [("DOCS", b"", 0x0F, 0, 0)] + [(p.upper(), d, t, a, 0) for p, d, t, a in files]
    with open(os.path.join(HERE, "aw.bny"), "wb") as f:
        f.write(binary2(plain))
    squeezed = [("DOCS", b"", 0x0F, 0, 0)]
    for p, d, t, a in files:
        leaf = p.split("/")[-1]
        squeezed.append((p.upper() + ".QQ", squeezed_file(d, leaf), t, a, 0x80))
    with open(os.path.join(HERE, "aw.bqy"), "wb") as f:
        f.write(binary2(squeezed))
    # Read back by nulib2: CRCs of the squeezed records, and every file's bytes.
    run("nulib2", "-i", os.path.join(HERE, "aw-squeeze.shk"))
    for name in ["aw.bny", "aw.bqy"]:
        for path, data, _, _ in files:
            leaf = path.split("/")[-1]
            member = path.upper() + (".QQ" if name.endswith("bqy") else "")
            got = subprocess.run(["nulib2", "-pb", os.path.join(HERE, name), member],
                                 check=True, capture_output=True).stdout
            if got != data:
                sys.exit("%s: nulib2 reads %s differently" % (name, leaf))


if __name__ == "__main__":
    main()
