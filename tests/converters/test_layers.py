# SPDX-License-Identifier: MIT
"""The converters' folders are layers: a file includes only its own folder's
headers and those of the folders below it (support, model, formats,
conversions, programs, from the bottom), so no two folders need each other."""
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "converters")
LAYERS = ["support", "model", "formats", "conversions", "programs"]
INCLUDE = re.compile(r'\s*#\s*include\s+"([a-z_]+)/')


class Layers(unittest.TestCase):
    def test_no_folder_includes_one_above_it(self):
        upward = []
        for layer in LAYERS:
            for folder, _, files in os.walk(os.path.join(ROOT, layer)):
                for name in files:
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8") as f:
                        for number, line in enumerate(f, 1):
                            m = INCLUDE.match(line)
                            if m and m.group(1) in LAYERS and \
                                    LAYERS.index(m.group(1)) > LAYERS.index(layer):
                                upward.append("%s:%d: %s" % (os.path.relpath(path, ROOT),
                                                             number, line.strip()))
        self.assertEqual(upward, [])


if __name__ == "__main__":
    sys.exit(unittest.main())
