# SPDX-License-Identifier: MIT
"""A drive map that cannot be read stops bivert before it takes the screen:
one line naming the item at fault, and exit status 2.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from fixtures import BIVERT, PROMPT  # noqa: E402
from tmuxterm import TmuxTerm  # noqa: E402


class DriveMap(unittest.TestCase):
    def test_a_malformed_map_stops_before_the_screen(self):
        for value, named in (("C=/tmp;D=relative/dir", '"D=relative/dir"'),
                             ("C=/tmp;c=/", '"c=/"'),
                             ("C:/tmp", '"C:/tmp"'),
                             (";", '";" maps no drive')):
            with self.subTest(value), TmuxTerm() as t:
                # quoted apart on the command line, so only the answer shows it whole
                t.run("BIVERT_DRIVES='%s' %s; echo \"st\"\"atus=$?\"" % (value, BIVERT))
                t.wait_for("status=")
                lines = [l for l in t.lines() if l.strip()]
                said = [l for l in lines if l.startswith("bivert:")]
                self.assertEqual(len(said), 1, lines)
                self.assertIn("BIVERT_DRIVES", said[0])
                self.assertIn(named, said[0])
                self.assertEqual(lines[lines.index(said[0]) + 1], "status=2")
                self.assertFalse(t.alternate_screen())
                self.assertNotIn(fixtures.GREETING_TITLE, t.text())
                self.assertTrue(lines[-1].startswith(PROMPT.strip()))


if __name__ == "__main__":
    fixtures.main()
