# SPDX-License-Identifier: MIT
"""The terminal back end in a real terminal: the probe program in tmux.

Glyphs and colours read back from the pane, keys of several terminal
families arrive as PC codes, and the terminal is given back however the
program ends.
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import PROMPT, TmuxTerm  # noqa: E402

BUILD = os.environ.get("BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROBE = os.path.join(os.path.abspath(BUILD), "bivert_probe")

GLYPHS = "┌─┐│└┘╔═╗║╚╝►◄☺☻▲▼░▒▓█•⌂é"
# PC colour n shown as ANSI colour: blue and red change places.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def start_probe(t, env=""):
    t.run("%s%s" % (env, PROBE))
    t.wait_for("COUNT 0", row=11)


class Key:
    """Sends keys to a running probe and checks the codes it reports."""

    def __init__(self, t, test):
        self.t, self.test, self.count = t, test, 0

    def check(self, send, expected):
        send()
        self.count += 1
        self.t.wait_for("COUNT %d" % self.count, row=11)
        self.test.assertEqual(self.t.row(10).rstrip(), expected)


class GlyphsAndColours(unittest.TestCase):
    def check_screen(self, term, colours16):
        with TmuxTerm(term=term) as t:
            start_probe(t)
            t.wait_for("PROBE MODE 3", row=1)
            self.assertEqual(t.row(2).rstrip(), GLYPHS, term)
            cells = t.cells()
            for c in range(16):
                cell = cells[2][c]
                base = ANSI[c & 7]
                if colours16:
                    self.assertEqual(cell.fg, (90 if c >= 8 else 30) + base, "%s fg %d" % (term, c))
                    self.assertFalse(cell.bold, "%s fg %d" % (term, c))
                else:
                    self.assertEqual(cell.fg, 30 + base, "%s fg %d" % (term, c))
                    self.assertEqual(cell.bold, c >= 8, "%s fg %d bold" % (term, c))
                self.assertEqual(cell.bg, 40, "%s fg %d on black" % (term, c))
            for c in range(8):
                self.assertEqual(cells[3][c].bg, 40 + ANSI[c], "%s bg %d" % (term, c))
            blinking = cells[3][9]
            self.assertEqual(blinking.ch, "B")
            self.assertTrue(blinking.blink)
            self.assertEqual(blinking.bg, 44)
            self.assertEqual(blinking.fg, 93 if colours16 else 33)
            t.send_keys("q")
            t.wait_for("probe: done")

    def test_xterm_256color(self):
        self.check_screen("xterm-256color", True)

    def test_screen_256color(self):
        self.check_screen("screen-256color", True)

    def test_linux_has_eight_colours_and_bold(self):
        self.check_screen("linux", False)

    def test_line_drawing_set_outside_utf8(self):
        with TmuxTerm(env={"LANG": "C", "LC_ALL": "C"}) as t:
            start_probe(t)
            t.wait_for("PROBE MODE 3", row=1)
            # Double lines drawn single, shades as the checker board, other
            # glyphs as ASCII look-alikes where the set has none.
            self.assertEqual(t.glyphs(2), "┌─┐│└┘┌─┐│└┘><oo^v▒▒▒#·^e")
            t.send_keys("q")
            t.wait_for("probe: done")

    def test_no_color_runs_monochrome(self):
        with TmuxTerm() as t:
            start_probe(t, "NO_COLOR=1 ")
            t.wait_for("PROBE MODE 7", row=1)
            cells = t.cells()
            normal, underline, bright, reverse, hidden = cells[4][:5]
            self.assertEqual((normal.ch, normal.bold, normal.underline, normal.reverse), ("N", False, False, False))
            self.assertEqual((underline.ch, underline.underline), ("U", True))
            self.assertEqual((bright.ch, bright.bold), ("B", True))
            self.assertEqual((reverse.ch, reverse.reverse), ("R", True))
            self.assertEqual(hidden.ch, " ")
            self.assertTrue(all(cell.fg is None and cell.bg is None for row in cells for cell in row))
            self.assertEqual(t.row(2).rstrip(), GLYPHS)


class Keys(unittest.TestCase):
    def test_keys_of_each_family(self):
        with TmuxTerm() as t:
            start_probe(t)
            k = Key(t, self)
            names = [("F1", "KEY 0 59"), ("F5", "KEY 0 63"), ("F10", "KEY 0 68"),
                     ("S-F1", "KEY 0 84"), ("M-F2", "KEY 0 105"), ("C-F3", "KEY 0 96"),
                     ("Up", "KEY 0 72"), ("Down", "KEY 0 80"), ("Left", "KEY 0 75"),
                     ("Right", "KEY 0 77"), ("Home", "KEY 0 71"), ("End", "KEY 0 79"),
                     ("PPage", "KEY 0 73"), ("NPage", "KEY 0 81"), ("IC", "KEY 0 82"),
                     ("DC", "KEY 0 83"), ("Enter", "KEY 13"), ("Tab", "KEY 9"),
                     ("BSpace", "KEY 8"), ("C-a", "KEY 1"), ("C-o", "KEY 15"), ("C-c", "KEY 3"),
                     ("C-z", "KEY 26"), ("C-s", "KEY 19"), ("a", "KEY 97")]
            for name, expected in names:
                k.check(lambda: t.send_keys(name), expected)
            raw = [("1b 5b 5b 41", "KEY 0 59"),            # linux console F1
                   ("1b 5b 31 31 7e", "KEY 0 59"),         # rxvt / PuTTY F1
                   ("1b 5b 31 31 5e", "KEY 0 94"),         # rxvt Ctrl-F1
                   ("1b 4f 32 50", "KEY 0 84"),            # Konsole Shift-F1
                   ("1b 5b 31 7e", "KEY 0 71"),            # tmux / screen Home
                   ("1b 5b 39 37 75", "KEY 97"),           # kitty CSI u
                   ("1b 35", "KEY 0 63"),                  # ESC 5: F5
                   ("1b 30", "KEY 0 68"),                  # ESC 0: F10
                   ("1b 1b 4f 50", "KEY 0 104"),           # ESC F1: Alt-F1
                   ("1b 1b 5b 31 37 7e", "KEY 0 109"),     # ESC F6: Alt-F6
                   ("c3 a9", "KEY 130"),                   # é in UTF-8
                   ("08", "KEY 8"), ("7f", "KEY 8"),
                   ("1b", "KEY 27")]                       # a lone Esc, after its timeout
            for data, expected in raw:
                k.check(lambda: t.send_hex(data), expected)

    def test_garbage_is_swallowed(self):
        with TmuxTerm() as t:
            start_probe(t)
            k = Key(t, self)
            junk = ("1b 5b 3f 31 3b 32 63 "        # a device attributes reply
                    "1b 5d 30 3b 78 07 "           # OSC title
                    "1b 50 71 1b 5c "              # DCS
                    "1b 5b 39 39 39 39 7a "        # unknown CSI
                    "e2 82 ac "                    # no CP437 code
                    "ff fe "                       # not UTF-8
                    "7a")                          # and then a z
            k.check(lambda: t.send_hex(junk), "KEY 122")
            k.check(lambda: t.send_keys("F2"), "KEY 0 60")


class GivingTheTerminalBack(unittest.TestCase):
    def assert_given_back(self, t):
        t.wait_until(lambda: t.lines()[t.cursor()[1] - 1].startswith(PROMPT.strip()),
                     what="the prompt under the cursor")
        self.assertFalse(t.alternate_screen())
        self.assertTrue(t.cursor()[2], "cursor visible")
        self.assertNotIn("PROBE MODE", t.text())

    def test_quit_restores_and_replays_standard_error(self):
        with TmuxTerm() as t:
            start_probe(t)
            t.send_keys("E")
            t.wait_for("COUNT 1", row=11)
            self.assertNotIn("standard error", t.text())  # held while the screen is ours
            t.send_keys("Escape", "Escape")
            t.wait_for("probe: done")
            self.assert_given_back(t)
            self.assertIn("probe: a message on standard error", t.text())

    def test_exit_from_anywhere_and_abort(self):
        for key in ("X", "A"):
            with TmuxTerm() as t:
                start_probe(t)
                t.send_keys(key)
                self.assert_given_back(t)

    def test_signals(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGSEGV, signal.SIGUSR1,
                    signal.SIGALRM):
            with TmuxTerm(term="screen-256color") as t:
                start_probe(t)
                os.kill(t.program_pid("bivert_probe"), sig)
                self.assert_given_back(t)
                self.assert_modes_cooked(t)

    def assert_modes_cooked(self, t):
        """The line discipline is back as the shell left it: stty shows it."""
        t.run("stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo|isig|icrnl|opost)' "
              "| tr '\\n' ' '; echo \"END$((6*7))\"")
        t.wait_for("END42")
        line = next(l for l in t.lines() if l.endswith("END42"))
        self.assertEqual(sorted(line.split()[:-1]), ["echo", "icanon", "icrnl", "isig", "opost"])

    def test_stop_and_resume(self):
        with TmuxTerm() as t:
            start_probe(t)
            os.kill(t.program_pid("bivert_probe"), signal.SIGTSTP)
            self.assert_given_back(t)
            t.run("fg")
            t.wait_for("PROBE MODE 3", row=1)
            self.assertTrue(t.alternate_screen())
            t.send_keys("F4")
            t.wait_for("KEY 0 62", row=10)
            t.send_keys("q")
            t.wait_for("probe: done")

    def test_linux_without_alternate_screen_clears(self):
        with TmuxTerm(term="linux") as t:
            start_probe(t)
            t.send_keys("q")
            t.wait_for("probe: done")
            self.assert_given_back(t)


class OddTerminals(unittest.TestCase):
    def test_small_terminal_asks_for_room_until_resized(self):
        with TmuxTerm(cols=20, rows=10) as t:
            start_probe_small = "%s" % PROBE
            t.run(start_probe_small)
            t.wait_for("80x25")
            self.assertNotIn("PROBE", t.text())
            t.resize(80, 25)
            t.wait_for("PROBE MODE 3", row=1)
            t.wait_for("COUNT 0", row=11)
            self.assertEqual(t.row(2).rstrip(), GLYPHS)
            t.resize(30, 12)
            t.wait_for("80x25")
            t.resize(100, 30)
            t.wait_for("PROBE MODE 3", row=1)
            self.assertEqual(t.row(2).rstrip(), GLYPHS)
            t.send_keys("q")
            t.wait_for("probe: done")

    def test_unknown_term_falls_back_with_a_message(self):
        with TmuxTerm(term="no-such-terminal") as t:
            start_probe(t)
            t.wait_for("PROBE MODE 3", row=1)
            self.assertEqual(t.row(2).rstrip(), GLYPHS)
            k = Key(t, self)
            k.check(lambda: t.send_keys("F3"), "KEY 0 61")
            t.send_keys("q")
            t.wait_for("probe: done")
            self.assertIn('"no-such-terminal" is not known', t.text())
            self.assertFalse(t.alternate_screen())
            self.assertTrue(t.cursor()[2])


if __name__ == "__main__":
    unittest.main()
