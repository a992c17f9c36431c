# SPDX-License-Identifier: MIT
"""Shared pieces of the end-to-end tests of the shell: fixture trees in a
temporary directory, starting bivert on one of them inside tmux, reading PC
colours back from the pane, and a plain summary line for ctest's log.

Every wait polls the pane (TmuxTerm.wait_*) with a generous timeout.
"""

import calendar
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import PROMPT, TmuxTerm, parse_sgr_capture  # noqa: E402

BUILD = os.path.abspath(os.environ.get(
    "BIVERT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build")))
SOURCE = os.path.abspath(os.environ.get(
    "BIVERT_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")))
BIVERT = os.path.join(BUILD, "bivert")

# the greeting plays for a long time; its first window carries this title
GREETING_TITLE = " Hello ! "


def stamp(path, year, month, day, hour, minute):
    """Gives `path` a fixed mtime (UTC; the tests run bivert with TZ=UTC)."""
    t = calendar.timegm((year, month, day, hour, minute, 0, 0, 0, 0))
    os.utime(path, (t, t))


class Tree:
    """A fixture directory tree that removes itself."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="bivert-e2e-")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def dir(self, rel, when=(1991, 1, 2, 10, 0)):
        p = self.path(rel)
        os.makedirs(p, exist_ok=True)
        stamp(p, *when)
        return p

    def file(self, rel, data=b"", when=(1991, 1, 2, 10, 0)):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        stamp(p, *when)
        return p

    def restamp_dirs(self, when=(1991, 1, 2, 10, 0)):
        """Directories get new mtimes as files are made in them: fix them last."""
        for top, dirs, _ in os.walk(self.root):
            for d in dirs:
                stamp(os.path.join(top, d), *when)
        stamp(self.root, *when)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def bivert_term(tree, start="", cols=80, rows=25, term="xterm-256color", env=None):
    """A tmux terminal whose shell sits in `tree`'s `start` directory, with
    drive C: mapped to the tree's root (and `env` added)."""
    env = dict({"BIVERT_DRIVES": "C=" + tree.root, "TZ": "UTC"}, **(env or {}))
    return TmuxTerm(cols=cols, rows=rows, term=term, env=env, cwd=tree.path(start))


def copy_of_bivert(directory, converters):
    """A copy of bivert in `directory` with the given converters beside it
    ({"awp2txt": path of the program to put there}); returns its path.
    bivert looks for converters beside itself first."""
    os.makedirs(directory, exist_ok=True)
    program = os.path.join(directory, "bivert")
    shutil.copy2(BIVERT, program)
    for name, source in converters.items():
        shutil.copy2(source, os.path.join(directory, name))
    return program


def running(pid):
    """True while process `pid` runs (a zombie nobody has reaped has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def child_pid(parent, name):
    """The pid of `parent`'s child called `name`, or None."""
    import subprocess
    r = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(parent)],
                       capture_output=True, text=True)
    for line in r.stdout.splitlines():
        pid, comm = line.split(None, 1)
        if comm.strip() == name[:15]:
            return int(pid)
    return None


def start_bivert(t, ready_text, ready_row=None, program=BIVERT):
    """Runs bivert (or a copy of it at `program`), skips the greeting with
    Esc as soon as its window shows, and waits for `ready_text` (something
    the panels show once read)."""
    t.run(program)
    t.wait_for(GREETING_TITLE)
    t.send_keys("Escape")
    t.wait_gone(GREETING_TITLE)
    t.wait_for(ready_text, row=ready_row)


def prompt_is_back(t):
    """The shell's prompt under the cursor, on the normal screen."""
    x, y, _ = t.cursor()
    return not t.alternate_screen() and t.lines()[y - 1].startswith(PROMPT.strip())


def sanitizer_report(t):
    """Text of a sanitizer report the program left on the shell's screen, or ''."""
    screen = t.text()
    for mark in ("Sanitizer", "runtime error:"):
        if mark in screen:
            return screen
    return ""


def quit_bivert(t):
    """F10, Enter on the quit question, Esc past the farewell: back at the prompt."""
    t.send_keys("F10")
    t.wait_for(" The Bivert  1.0 ")
    t.send_keys("Enter")
    t.wait_for(" Good bye ")
    t.send_keys("Escape")
    t.wait_until(lambda: prompt_is_back(t), what="the prompt")


def bivert_running(t):
    import subprocess
    r = subprocess.run(["ps", "-o", "comm=", "--ppid", str(t.shell_pid())],
                       capture_output=True, text=True)
    return "bivert" in r.stdout.split()


# --- colours ----------------------------------------------------------------
# The renderer shows PC colour n as ANSI colour ANSI[n & 7]: blue and red,
# cyan and brown change places; bright colours come as 90-97 or as bold 30-37.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
PC_OF_ANSI = {a: pc for pc, a in enumerate(ANSI)}


def _pc(value, bold, base_normal, base_bright):
    if value is None:
        return None
    if isinstance(value, tuple):
        if value[0] == "256" and value[1] < 16:
            n = value[1]
            return PC_OF_ANSI[n & 7] + (8 if n >= 8 or bold else 0)
        return value  # not a 16-colour form: compared as is, and fails
    if base_normal <= value <= base_normal + 7:
        return PC_OF_ANSI[value - base_normal] + (8 if bold else 0)
    if base_bright <= value <= base_bright + 7:
        return PC_OF_ANSI[value - base_bright] + 8
    return value


def pc_colours(cell):
    """(foreground, background) of a captured Cell as PC colour numbers.
    Terminal default colours count as light grey on black, the PC's own."""
    fg = _pc(cell.fg, cell.bold, 30, 90)
    bg = _pc(cell.bg, False, 40, 100)
    return (7 if fg is None else fg, 0 if bg is None else bg)


def attr_of(cell):
    """The PC attribute byte (without blink) a cell shows."""
    fg, bg = pc_colours(cell)
    if not isinstance(fg, int) or not isinstance(bg, int):
        return (fg, bg)
    return (bg & 7) * 16 + fg


def row_attrs(cells, row, first, last):
    """The set of attributes of the cells of a 1-based row, columns first..last."""
    return {attr_of(cells[row - 1][x - 1]) for x in range(first, last + 1)}


def cells(t):
    """Like TmuxTerm.cells, but keeps trailing blanks (capture-pane -N), whose
    colours matter here: the menu bar and the key bar end in coloured blanks."""
    return parse_sgr_capture(t.tmux("capture-pane", "-p", "-e", "-N", "-t", "t"), t.cols, t.rows)


def wait_stable(t, timeout=20.0):
    """Waits until two captures in a row agree (the running line on row 24
    aside), so that a check never reads a screen half drawn."""
    last = [None]

    def same():
        grid = cells(t)
        now = [row for y, row in enumerate(grid) if y != 23]
        done = now == last[0]
        last[0] = now
        return done
    t.wait_until(same, timeout, "a settled screen")


def text_at(t_or_lines, col, row, length):
    lines = t_or_lines.lines() if hasattr(t_or_lines, "lines") else t_or_lines
    from tmuxterm import _columns
    return _columns(lines[row - 1], col - 1, length)


# --- running ----------------------------------------------------------------
def main():
    """unittest.main with a plain summary line at the end; exit status 0 = pass."""
    module = sys.modules["__main__"]
    names = sys.argv[1:]  # Class.test_name each, or every test of the file
    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    passed = result.testsRun - failed - len(result.skipped) - len(result.expectedFailures)
    print("%d passed, %d failed%s" % (passed, failed,
          ", %d expected failures" % len(result.expectedFailures) if result.expectedFailures else ""))
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
