# SPDX-License-Identifier: MIT
"""A reader of ProDOS and DOS 3.3 disk images written for the tests from the
published layouts alone (nothing of the disks library): the files of a
volume with their types and bytes, so the tests can tell what bvdisk should
have found. Bare images in ProDOS or DOS order, gzip and 2IMG; track images
are not read (None)."""

import gzip

DOS_TO_PRODOS = [0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15]
# the DOS sector holding each half of a ProDOS block within a track
BLOCK_SECTORS = [(0, 14), (13, 12), (11, 10), (9, 8), (7, 6), (5, 4), (3, 2), (1, 15)]
DOS_TYPES = {0x00: 0x04, 0x01: 0xFA, 0x02: 0xFC, 0x04: 0x06}


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] == b"2IMG":
        offset = int.from_bytes(data[24:28], "little")
        length = int.from_bytes(data[28:32], "little")
        order = int.from_bytes(data[12:16], "little")
        return data[offset:offset + length], order == 0
    if data[:4] in (b"WOZ1", b"WOZ2") or len(data) in (232960, 223440):
        return None, False
    name = path.lower()[:-3] if path.lower().endswith(".gz") else path.lower()
    return data, name.endswith((".do", ".dsk"))


class Volume:
    def __init__(self, data, dos_order):
        self.data = data
        self.dos_order = dos_order

    def sector(self, track, sector):
        if track >= 35 or sector >= 16:
            return bytes(256)  # a damaged list points off the disk
        at = (track * 16 + sector) * 256 if self.dos_order else None
        if at is None:  # a DOS volume in block order
            for b, halves in enumerate(BLOCK_SECTORS):
                if sector in halves:
                    at = (track * 8 + b) * 512 + halves.index(sector) * 256
        return self.data[at:at + 256]

    def block(self, n):
        if not self.dos_order:
            return self.data[n * 512:n * 512 + 512]
        t, b = divmod(n, 8)
        lo, hi = BLOCK_SECTORS[b]
        return (self.data[(t * 16 + lo) * 256:(t * 16 + lo) * 256 + 256] +
                self.data[(t * 16 + hi) * 256:(t * 16 + hi) * 256 + 256])


def word(b, at):
    return b[at] | b[at + 1] << 8


def prodos_files(v):
    """(path, type, bytes) of every file; extended files give their data fork."""
    out = []

    def read_fork(storage, key, eof):
        blocks = []
        if storage == 1:
            blocks = [key]
        elif storage == 2:
            ix = v.block(key)
            blocks = [ix[i] | ix[256 + i] << 8 for i in range(256)]
        elif storage == 3:
            m = v.block(key)
            for i in range(128):
                k = m[i] | m[256 + i] << 8
                ix = v.block(k) if k else bytes(512)
                blocks += [ix[j] | ix[256 + j] << 8 for j in range(256)]
        data = b"".join(v.block(b) if b else bytes(512) for b in blocks[:(eof + 511) // 512])
        return data[:eof]

    def walk(key, prefix):
        b, first = key, True
        while b:
            d = v.block(b)
            for i in range(13):
                e = d[4 + i * 39:4 + i * 39 + 39]
                if first and i == 0:
                    continue
                storage, n = e[0] >> 4, e[0] & 15
                if storage == 0:
                    continue
                name = prefix + e[1:1 + n].decode("latin-1")
                ftype, k = e[0x10], word(e, 0x11)
                eof = e[0x15] | e[0x16] << 8 | e[0x17] << 16
                if storage == 0xD:
                    walk(k, name + "/")
                elif storage == 5:
                    x = v.block(k)
                    out.append((name, ftype, read_fork(x[0], word(x, 1),
                                                       x[5] | x[6] << 8 | x[7] << 16)))
                else:
                    out.append((name, ftype, read_fork(storage, k, eof)))
            first = False
            b = word(d, 2)

    walk(2, "")
    return out


def dos33_files(v):
    vtoc = v.sector(17, 0)
    out = []
    t, s = vtoc[1], vtoc[2]
    while t or s:
        c = v.sector(t, s)
        for i in range(7):
            e = c[0x0B + i * 35:0x0B + i * 35 + 35]
            if e[0] in (0, 0xFF):
                continue
            name = bytes(x & 0x7F for x in e[3:33]).decode("latin-1").rstrip(" ")
            dos_type = e[2] & 0x7F
            sectors, lt, ls = [], e[0], e[1]
            while lt or ls:
                lst = v.sector(lt, ls)
                sectors += [(lst[0x0C + 2 * k], lst[0x0D + 2 * k]) for k in range(122)]
                lt, ls = lst[1], lst[2]
            while sectors and sectors[-1] == (0, 0):
                sectors.pop()
            data = b"".join(v.sector(*p) if p != (0, 0) else bytes(256) for p in sectors)
            out.append((name, DOS_TYPES.get(dos_type, 0), data, dos_type))
        t, s = c[1], c[2]
    return out


def files(path):
    """[(path, prodos type)] of the volume in the image at `path`; None when
    this reader does not read it (a track image, or no volume found)."""
    data, dos_order = load(path)
    if data is None or len(data) < 512 * 8:
        return None
    for order in (dos_order, not dos_order):
        v = Volume(data, order)
        head = v.block(2)
        if head[4] >> 4 == 0xF and word(head, 0) == 0:
            return [(p, t) for p, t, _ in prodos_files(v)]
    v = dos33_volume(data, dos_order)
    try:
        return None if v is None else [(p, t) for p, t, _, _ in dos33_files(v)]
    except (IndexError, RecursionError):
        return None  # damaged past what this reader follows


def dos33_volume(data, dos_order):
    """The DOS 3.3 volume in `data`, in whichever order its VTOC says."""
    if len(data) != 143360:
        return None
    for order in (dos_order, not dos_order):
        v = Volume(data, order)
        vtoc = v.sector(17, 0)
        catalog = v.sector(vtoc[1], vtoc[2]) if vtoc[1] < 35 and vtoc[2] < 16 else b""
        if vtoc[0x34] == 35 and vtoc[0x35] == 16 and catalog[:1] == b"\0":
            return v
    return None


def file_bytes(path, name):
    """The data fork of file `name` ("DIR/FILE") in the image at `path`."""
    data, dos_order = load(path)
    for order in (dos_order, not dos_order):
        v = Volume(data, order)
        head = v.block(2)
        if head[4] >> 4 == 0xF and word(head, 0) == 0:
            return next(d for p, _, d in prodos_files(v) if p == name)
    for p, _, d, dos_type in dos33_files(dos33_volume(data, dos_order)):
        if p == name:
            if dos_type == 0:  # a text file ends at its first zero
                d = d.rstrip(b"\0")
            return d
    raise KeyError(name)
