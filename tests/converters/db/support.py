# SPDX-License-Identifier: MIT
"""Shared pieces of the data base converter tests: where the programs and
samples are, scratch directories, and reading dBase files with dbfread."""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = os.environ.get("BIVERT_PROGRAMS", "build")
DATA = os.environ.get("BIVERT_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "..",
                                                       "data"))

try:
    import dbfread
except ImportError:  # pragma: no cover
    sys.exit("python3-dbfread is needed (Debian package python3-dbfread)")


def run(program, *args):
    return subprocess.run([os.path.join(PROGRAMS, program)] + list(args), capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=120)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Scratch:
    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="dbtest.")
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def names(self):
        return sorted(os.listdir(self.dir))


def read_dbf(path, encoding="ascii"):
    """(fields, records) as dbfread sees them; strict about every value."""
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors="strict")
    records = list(table)
    return table.fields, records


def dbf_text(field, value, as_stored=False):
    """A value dbfread gives, as the text the source would hold: numbers as
    short as they go, or with all their decimals (as_stored)."""
    if value is None:
        return ""
    if field.type == "D":
        return value.strftime("%Y%m%d")
    if field.type in ("N", "F"):
        if field.decimal_count == 0:
            return str(value)
        text = "%.*f" % (field.decimal_count, value)
        if as_stored:
            return text
        return text.rstrip("0").rstrip(".") if "." in text else text
    return value.strip(" ")
