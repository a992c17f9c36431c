# SPDX-License-Identifier: MIT
"""A small tmux harness for end-to-end tests in a real terminal.

Each TmuxTerm runs its own tmux server (a private socket, no config file,
escape-time 0) with one detached session of the given size. A program is
started in a plain shell whose prompt is known, so a test can also check
what the shell shows after the program has ended. Waiting is always by
polling the pane with a generous timeout, never a fixed sleep.

    with TmuxTerm(term="xterm-256color") as t:
        t.run("./bivert_probe")
        t.wait_for("PROBE", row=1)
        t.send_keys("F1")
        t.send_hex("1b 5b 31 31 7e")
        cells = t.cells()          # [row][col] -> Cell(ch, fg, bg, bold, ...)
"""

import dataclasses
import os
import re
import subprocess
import time
import unicodedata

PROMPT = "PROMPT$ "


@dataclasses.dataclass
class Cell:
    ch: str = " "
    fg: object = None  # SGR colour code (30-37, 90-97), ("256", n), ("rgb", r, g, b) or None
    bg: object = None  # SGR colour code (40-47, 100-107) and the like, or None
    bold: bool = False
    underline: bool = False
    blink: bool = False
    reverse: bool = False


class Timeout(AssertionError):
    pass


class TmuxTerm:
    def __init__(self, cols=80, rows=25, term="xterm-256color", env=None, cwd=None):
        self.cols, self.rows, self.term = cols, rows, term
        self.socket = "bivert-e2e-%d-%d" % (os.getpid(), time.monotonic_ns() % 10**9)
        self.env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": os.environ.get("HOME", "/tmp"),
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PS1": PROMPT}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.env.update(env or {})
        self.cwd = cwd or os.getcwd()
        self._started = False

    # --- life cycle ---------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.kill()

    def tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                           capture_output=True, text=True, errors="replace")
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def start(self):
        """Starts the session with a shell showing PROMPT."""
        shell = ["env", "-i"] + ["%s=%s" % kv for kv in self.env.items()] + ["TERM=" + self.term, "sh"]
        self.tmux("new-session", "-d", "-s", "t", "-x", str(self.cols), "-y", str(self.rows),
                  "-c", self.cwd, " ".join(_quote(a) for a in shell))
        self._started = True
        self.tmux("set-option", "-s", "escape-time", "0")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.wait_for(PROMPT.strip())

    def run(self, command):
        """Types `command` (a shell command line) at the prompt."""
        self.tmux("send-keys", "-t", "t", "-l", command)
        self.tmux("send-keys", "-t", "t", "Enter")

    def kill(self):
        if self._started:
            self.tmux("kill-server", check=False)
            self._started = False

    # --- input --------------------------------------------------------------
    def send_keys(self, *names):
        """Keys by tmux name: F1, Up, Enter, Escape, C-a, BSpace, ..."""
        self.tmux("send-keys", "-t", "t", *names)

    def send_text(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def send_hex(self, data):
        """Exact bytes: '1b 5b 41', or bytes."""
        if isinstance(data, (bytes, bytearray)):
            parts = ["%02x" % b for b in data]
        else:
            parts = data.split()
        self.tmux("send-keys", "-t", "t", "-H", *parts)

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "t", "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    # --- output -------------------------------------------------------------
    def lines(self):
        out = self.tmux("capture-pane", "-p", "-t", "t")
        rows = out.split("\n")[: self.rows]
        return rows + [""] * (self.rows - len(rows))

    def text(self):
        return "\n".join(self.lines())

    def row(self, y):
        """Row y (1-based) as text."""
        return self.lines()[y - 1]

    def cells(self):
        """The pane as a grid [row][col] of Cells (0-based)."""
        return parse_sgr_capture(self.tmux("capture-pane", "-p", "-e", "-t", "t"), self.cols, self.rows)

    def glyphs(self, y):
        """Row y (1-based) as shown, line-drawing characters as Unicode."""
        return "".join(c.ch for c in self.cells()[y - 1]).rstrip()

    def cell(self, x, y):
        return self.cells()[y - 1][x - 1]

    def info(self, fmt):
        return self.tmux("display-message", "-p", "-t", "t", fmt).strip()

    def cursor(self):
        """(x, y, visible), 1-based."""
        x, y, flag = self.info("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, flag == "1"

    def alternate_screen(self):
        return self.info("#{alternate_on}") == "1"

    def shell_pid(self):
        return int(self.info("#{pane_pid}"))

    def program_pid(self, name):
        """The pid of the shell's child called `name`."""
        def find():
            r = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(self.shell_pid())],
                               capture_output=True, text=True)
            for line in r.stdout.splitlines():
                pid, comm = line.split(None, 1)
                if comm.strip() == name[:15]:
                    return int(pid)
            return None
        return self.wait_until(find, what="process %s" % name)

    # --- waiting ------------------------------------------------------------
    def wait_until(self, predicate, timeout=20.0, what="condition"):
        end = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > end:
                raise Timeout("timed out waiting for %s; screen:\n%s" % (what, self.text()))
            time.sleep(0.05)

    def wait_for(self, text, row=None, col=None, timeout=20.0):
        """Waits until `text` shows: anywhere, on a 1-based row, or at (col, row)."""
        def seen():
            lines = self.lines()
            if row is None:
                return any(text in line for line in lines)
            line = lines[row - 1]
            if col is None:
                return text in line
            return _columns(line, col - 1, len(text)) == text
        where = "" if row is None else " at row %d" % row + ("" if col is None else " col %d" % col)
        return self.wait_until(seen, timeout, "%r%s" % (text, where))

    def wait_gone(self, text, timeout=20.0):
        return self.wait_until(lambda: text not in self.text(), timeout, "%r to go" % text)


def _quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def _width(ch):
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def _columns(line, start, count):
    """The characters of `line` in columns start..start+count-1."""
    out, col = [], 0
    for ch in line:
        if start <= col < start + count:
            out.append(ch)
        col += _width(ch)
    return "".join(out)


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER = re.compile(r"\x1b(\[[0-9;:?]*[@-~]|[()][0-9A-B]|.)")


# The VT100 line-drawing set, which tmux brackets with SO and SI.
LINE_DRAWING = dict(zip("jklmnqtuvwxa~0`fgyz{}+,-.h", "┘┐┌└┼─├┤┴┬│▒·█◆°±≤≥π£→←↑↓░"))


def parse_sgr_capture(text, cols, rows):
    """Turns `capture-pane -e` output into a grid of Cells. The SGR state
    carries from one line to the next, as tmux writes it."""
    grid = [[Cell() for _ in range(cols)] for _ in range(rows)]
    state = Cell()
    line_drawing = False
    for y, line in enumerate(text.split("\n")[:rows]):
        x, i = 0, 0
        while i < len(line):
            if line[i] in "\x0e\x0f":
                line_drawing = line[i] == "\x0e"
                i += 1
                continue
            m = _SGR.match(line, i)
            if m:
                _apply_sgr(state, m.group(1))
                i = m.end()
                continue
            m = _OTHER.match(line, i)
            if m and line[i] == "\x1b":
                i = m.end()
                continue
            ch = line[i]
            i += 1
            if line_drawing:
                ch = LINE_DRAWING.get(ch, ch)
            if x < cols:
                grid[y][x] = dataclasses.replace(state, ch=ch)
            x += _width(ch)
    return grid


def _apply_sgr(state, params):
    codes = [p for p in re.split("[;:]", params)] if params else ["0"]
    values = [int(c) if c else 0 for c in codes]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            state.fg = state.bg = None
            state.bold = state.underline = state.blink = state.reverse = False
        elif v == 1:
            state.bold = True
        elif v == 4:
            state.underline = True
        elif v == 5:
            state.blink = True
        elif v == 7:
            state.reverse = True
        elif v == 22:
            state.bold = False
        elif v == 24:
            state.underline = False
        elif v == 25:
            state.blink = False
        elif v == 27:
            state.reverse = False
        elif 30 <= v <= 37 or 90 <= v <= 97:
            state.fg = v
        elif 40 <= v <= 47 or 100 <= v <= 107:
            state.bg = v
        elif v == 39:
            state.fg = None
        elif v == 49:
            state.bg = None
        elif v in (38, 48) and i + 1 < len(values):
            if values[i + 1] == 5 and i + 2 < len(values):
                colour = ("256", values[i + 2])
                i += 2
            elif values[i + 1] == 2 and i + 4 < len(values):
                colour = ("rgb",) + tuple(values[i + 2:i + 5])
                i += 4
            else:
                colour = None
            if v == 38:
                state.fg = colour
            else:
                state.bg = colour
        i += 1
