# SPDX-License-Identifier: MIT
"""An AppleWorks data base walker for the tests, written from the file type
notes ($19) and what real files show, apart from the converters' own reader.

walk(data) reads any file the notes and the real files allow and returns its
names and records; walk(data, strict=True) also checks every byte of a file
we wrote against the notes, as AppleWorks 3.0 expects it (AssertionError on
the first fault, with its offset)."""

HEADER_FIXED = 357
NAME_ENTRY = 22


class Fault(AssertionError):
    pass


def word(data, at):
    return data[at] | data[at + 1] << 8


def check(cond, what, at):
    if not cond:
        raise Fault("%s at offset %d" % (what, at))


def walk(data, strict=False):
    check(len(data) >= 2, "too short", 0)
    size = 2 + word(data, 0)
    check(len(data) >= size, "header cut off", len(data))
    n = data[35]
    names_at = size - NAME_ENTRY * n
    check(n >= 1 and names_at >= HEADER_FIXED, "header cannot hold the names", 0)
    names = []
    for i in range(n):
        at = names_at + NAME_ENTRY * i
        length = data[at]
        check(length <= 20, "name too long", at)
        names.append(bytes(data[at + 1:at + 1 + length]))
    records_stated = word(data, 36)
    reports = data[38]
    if strict:
        strict_header(data, size, n, names_at, names, records_stated, reports)
    at = size + 600 * reports
    records = []
    standard = None
    while True:
        check(at + 2 <= len(data), "no end mark", at)
        length = word(data, at)
        if length == 0xFFFF:
            at += 2
            break
        start = at
        at += 2
        end = at + length
        check(end <= len(data), "record cut off", start)
        values = {}
        category = 0
        skipped = False
        while True:
            check(at < end, "record without $FF", start)
            control = data[at]
            at += 1
            if control == 0xFF:
                check(at == end, "$FF before the record's end", at - 1)
                # Empty categories at the end are left out, not skipped.
                check(not (strict and skipped), "skip code just before $FF", at - 1)
                break
            skipped = control > 0x80
            if 0x01 <= control <= 0x7F:
                check(at + control < end, "value runs past the record", at - 1)
                value = bytes(data[at:at + control])
                if strict:
                    check(category < n, "value past the last category", at - 1)
                    strict_value(value, at)
                values[category] = value
                at += control
                category += 1
            elif control > 0x80:
                if strict:
                    check(control <= 0x9E, "skip code past $9E", at - 1)
                category += control - 0x80
            else:
                check(False, "control byte $%02X" % control, at - 1)
        if strict:
            check(category <= n, "record runs past the last category", start)
        if standard is None:
            standard = values
        else:
            records.append(values)
    if strict:
        check(at == len(data), "bytes after the end mark", at)
        check(records_stated == len(records), "record count %d for %d records"
              % (records_stated, len(records)), 36)
    return {"names": names, "records": records, "standard": standard,
            "stated": records_stated & 0x7FFF, "min_version": data[218]}


def strict_header(data, size, n, names_at, names, stated, reports):
    check(n <= 30, "more than 30 categories", 35)
    check(names_at == HEADER_FIXED, "names not at +357", 0)
    check(stated < 0x8000, "record count with bit 15 set", 36)
    check(reports == 0, "report formats", 38)
    check(data[218] == 0, "DBMinVers not 0", 218)
    check(data[30] in (1, 2), "SRL cursor direction", 30)
    check(data[31] in b"DR", "MRL cursor direction", 31)
    check(data[34] in b"R/", "display style", 34)
    for at in list(range(2, 30)) + [32, 33] + list(range(39, 42)) + list(range(72, 78)) + \
            list(range(108, 114)) + list(range(144, 150)) + list(range(180, 186)) + \
            [216, 217, 219, 220, 221] + list(range(223, 357)):
        check(data[at] == 0, "byte that should be 0", at)
    for i in range(30):
        check(data[42 + i] >= 1, "MRL column width", 42 + i)
    order = list(data[78:78 + 30])
    check(sorted(order[:n]) == list(range(1, n + 1)), "MRL order", 78)
    check(data[222] == n, "categories on the MRL", 222)
    # SRL: a place for each category, in order top to bottom, left to right.
    places = []
    for i in range(30):
        col, row, cat = data[114 + i], data[150 + i], data[186 + i]
        if i >= n:
            check(col == 0 and row == 0 and cat == 0, "SRL slot past the categories", 114 + i)
            continue
        check(1 <= col <= 79 and 1 <= row <= 24 and 1 <= cat <= n, "SRL place", 114 + i)
        places.append((row, col))
    check(places == sorted(places) and len(set(places)) == n, "SRL places out of order", 114)
    check(sorted(data[186:186 + n]) == list(range(1, n + 1)), "SRL categories", 186)
    for i, name in enumerate(names):
        at = names_at + NAME_ENTRY * i
        check(len(name) >= 1, "empty category name", at)
        check(all(0x20 <= b <= 0x7E for b in name), "name not 7-bit text", at)
        check(all(b == 0 for b in data[at + 1 + len(name):at + NAME_ENTRY]),
              "name padding not 0", at)


def strict_value(value, at):
    kind, _ = decode(value)
    if kind == "text":
        check(all(0x20 <= b <= 0x7E for b in value), "value not 7-bit text", at)
        check(value == value.strip(b" "), "value not trimmed", at)
    else:
        check(kind != "bad", "bad coded value", at)


MONTHS = "ABCDEFGHIJKL"


def decode(value):
    """(kind, text as the PC side writes it): dates YYYYMMDD, times HH:MM."""
    if value[:1] == b"\xC0" or value[:1] == b"\xC2":
        digits = 2 if value[0] == 0xC0 else 4
        if len(value) != 2 + digits + 2:
            return "bad", None
        year, month, day = value[1:1 + digits], chr(value[1 + digits]), value[2 + digits:]
        if not year.isdigit() or month not in MONTHS or not (
                day.isdigit() or (day[:1] == b" " and day[1:].isdigit())):
            return "bad", None
        y = int(year)
        if digits == 2 and y != 0:
            y += 1900
        return "date", "%04d%02d%02d" % (y, MONTHS.index(month) + 1, int(day.strip() or 0))
    if value[:1] == b"\xD4":
        if len(value) != 4 or not (0x41 <= value[1] <= 0x58) or not value[2:].isdigit() \
                or int(value[2:]) > 59:
            return "bad", None
        return "time", "%02d:%02d" % (value[1] - 0x41, int(value[2:]))
    return "text", "".join(plain(b) for b in value).strip(" ")


def plain(b):
    """An AppleWorks 5 character as ASCII: inverse ones plain, MouseText '*'."""
    if b < 0x20:
        return ""
    if b < 0x7F:
        return chr(b)
    if 0x80 <= b <= 0x9F:
        return chr(b - 0x40)
    if 0xA0 <= b <= 0xBF or 0xE0 <= b <= 0xFE:
        return chr(b - 0x80)
    return "*"


def build(names, records, standard=None, header_size=None, reports=0, min_version=0):
    """A data base file as AppleWorks lays it out. records: lists of raw
    record bodies (bytes, control bytes included, without the length word)
    or dicts {category: value bytes}. header_size puts the names at the end
    of a longer header, as AppleWorks 5 does."""
    n = len(names)
    size = header_size or HEADER_FIXED + NAME_ENTRY * n
    h = bytearray(size)
    h[0:2] = (size - 2).to_bytes(2, "little")
    h[30], h[31], h[34], h[35] = 1, ord("D"), ord("/"), n % 256
    h[36:38] = len(records).to_bytes(2, "little")
    h[38], h[218] = reports, min_version
    at = size - NAME_ENTRY * n
    for name in names:
        h[at] = len(name)
        h[at + 1:at + 1 + len(name)] = name
        at += NAME_ENTRY
    out = bytes(h) + bytes(600 * reports)
    for body in [standard if standard is not None else {}] + list(records):
        if isinstance(body, dict):
            body = encode(body)
        out += len(body).to_bytes(2, "little") + body
    return out + b"\xFF\xFF"


def encode(values):
    body = b""
    category = 0
    for c in sorted(values):
        gap = c - category
        while gap > 0:
            step = min(gap, 0x7E)
            body += bytes([0x80 + step])
            gap -= step
        body += bytes([len(values[c])]) + values[c]
        category = c + 1
    return body + b"\xFF"
