#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""key_bursts.py PROGRAM FIXTURE_DIR [KEYS]

What one Down within a page writes, with the running line's steps told
apart: the program runs in an 80x25 pseudo-terminal (TERM=xterm-256color,
C.UTF-8), the greeting is cut with Esc, and KEYS (default 15) Down keys are
sent one every 130 ms, at every phase of the running line's 3-tick period.
A key's burst is what it writes until 5 ms pass without output. A running
line step is the row-24 shift (CSI 24 H, then a delete-character); a burst
with none is the key's own output with the line "stopped", one with a step
is the key with the line running. Prints both, and the most steps one
burst carried (the line moves once a period, so never more than one).
Standard library only.
"""
import fcntl, os, pty, re, select, statistics, struct, sys, termios, time

STEP = re.compile(rb"\x1b\[24H\x1b\[P")


def main():
    prog, cwd = sys.argv[1], sys.argv[2]
    keys = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(prog, [prog], {"PATH": "/usr/bin:/bin", "HOME": "/tmp", "TERM": "xterm-256color",
                                 "LANG": "C.UTF-8", "TZ": "UTC", "BIVERT_DRIVES": "C=/"})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def read_until_gap(limit_s, gap_s):
        out, end, last = b"", time.time() + limit_s, None
        while time.time() < end:
            r, _, _ = select.select([fd], [], [], 0.001)
            if r:
                try:
                    d = os.read(fd, 65536)
                except OSError:
                    break
                if b"\x1b[6n" in d:
                    os.write(fd, b"\x1b[1;2R")
                if b"\x1b[c" in d:
                    os.write(fd, b"\x1b[?62;c")
                out += d
                last = time.time()
            elif last and time.time() - last > gap_s:
                break
        return out

    read_until_gap(3, 0.3)
    os.write(fd, b"\x1b")  # the greeting
    read_until_gap(3, 0.3)
    alone, with_step, most = [], [], 0
    for _ in range(keys):
        read_until_gap(0.13, 1.0)  # let time pass, output read meanwhile
        os.write(fd, b"\x1b[B")
        burst = read_until_gap(0.1, 0.005)
        steps = len(STEP.findall(burst))
        most = max(most, steps)
        (with_step if steps else alone).append(len(burst))
    os.kill(pid, 9)
    os.waitpid(pid, 0)

    def show(v):
        return "%d bytes (median of %d keys)" % (statistics.median(v), len(v)) if v else "none seen"
    print("Down within a page, running line stopped (no step in the burst): %s" % show(alone))
    print("Down within a page, running line running (a step rode along):  %s" % show(with_step))
    print("most running-line steps in one key's burst: %d" % most)


if __name__ == "__main__":
    main()
