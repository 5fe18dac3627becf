"""Runs the built quorel on a real pseudo-terminal and reads its screen.

The program's output goes through a small terminal model (the sequences the
terminal backend sends: cursor moves, SGR, erase, scroll region, index,
private modes, the alternate screen, UTF-8 text), so a test can wait for
texts at given places, inject input (keys, SGR mouse reports, CSI u events)
and check the modes the program left the terminal in.
"""
import codecs
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

SKIP = 77


def skip(why):
    print("SKIP:", why)
    sys.exit(SKIP)


def args():
    if len(sys.argv) < 3:
        skip("usage: test.py QUOREL_BINARY SOURCE_DIR")
    binary, source = sys.argv[1], sys.argv[2]
    if not os.access(binary, os.X_OK):
        skip("the quorel binary is not built: " + binary)
    lib = os.path.join(source, "examples", "sample.lib")
    if not os.path.exists(lib):
        lib = os.path.join(source, "..", "shared", "libs", "sample.lib")
    if not os.path.exists(lib):
        skip("no sample library")
    return binary, os.path.abspath(lib)


class Screen:
    def __init__(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.modes = {}
        self.main = self._blank()
        self.alt = self._blank()
        self.cells = self.main
        self.row = self.col = 0
        self.top, self.bottom = 0, rows - 1
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.pending = ""
        self.replies = []  # requests seen: 'da1', 'kitty', 'status'
        self.seen = ""     # all sequences, for tests of what was sent

    def _blank(self):
        return [[" "] * self.cols for _ in range(self.rows)]

    def resize(self, cols, rows):
        def fit(cells):
            out = [[" "] * cols for _ in range(rows)]
            for r in range(min(rows, self.rows)):
                out[r][:min(cols, self.cols)] = cells[r][:min(cols, self.cols)]
            return out
        alt = self.cells is self.alt
        self.main, self.alt = fit(self.main), fit(self.alt)
        self.cells = self.alt if alt else self.main
        self.cols, self.rows = cols, rows
        self.top, self.bottom = 0, rows - 1
        self.row, self.col = min(self.row, rows - 1), min(self.col, cols - 1)

    def text(self, row):
        return "".join(self.cells[row]) if row < self.rows else ""

    def dump(self):
        return "\n".join(self.text(r) for r in range(self.rows))

    def _index(self, down):
        if down:
            if self.row == self.bottom:
                del self.cells[self.top]
                self.cells.insert(self.bottom, [" "] * self.cols)
            elif self.row < self.rows - 1:
                self.row += 1
        else:
            if self.row == self.top:
                del self.cells[self.bottom]
                self.cells.insert(self.top, [" "] * self.cols)
            elif self.row > 0:
                self.row -= 1

    def feed(self, data):
        self.pending += self.decoder.decode(data)
        s, i = self.pending, 0
        csi = re.compile(r"\x1b\[([<>?=]?)([0-9;:]*)([ -/]*)([@-~])")
        while i < len(s):
            ch = s[i]
            if ch == "\x1b":
                if i + 1 >= len(s):
                    break
                if s[i + 1] == "[":
                    m = csi.match(s, i)
                    if not m:
                        if len(s) - i < 64:
                            break
                        i += 2
                        continue
                    self._csi(m.group(1), m.group(2), m.group(4))
                    self.seen += m.group(0)
                    i = m.end()
                    continue
                if s[i + 1] in "DM":
                    self._index(s[i + 1] == "D")
                i += 2
                continue
            if ch == "\r":
                self.col = 0
            elif ch == "\n":
                self._index(True)
            elif ch >= " ":
                if self.col < self.cols:
                    self.cells[self.row][self.col] = ch
                self.col = min(self.col + 1, self.cols - 1) if self.modes.get(7) is False \
                    else self.col + 1
            i += 1
        self.pending = s[i:]

    def _csi(self, private, params, final):
        nums = [int(p.split(":")[0]) if p.split(":")[0] else 0 for p in params.split(";")] \
            if params else []
        n = lambda k, d: nums[k] if len(nums) > k and nums[k] else d
        if private == "?" and final in "hl":
            for mode in nums:
                self.modes[mode] = final == "h"
                if mode == 1049:
                    self.cells = self.alt if final == "h" else self.main
                    if final == "h":
                        self.alt[:] = self._blank()
            return
        if private == "?" and final == "u":
            self.replies.append("kitty")
            return
        if private:
            return
        if final == "H":
            self.row, self.col = min(n(0, 1), self.rows) - 1, min(n(1, 1), self.cols) - 1
        elif final == "C":
            self.col = min(self.col + n(0, 1), self.cols - 1)
        elif final == "J" and n(0, 0) == 2:
            self.cells[:] = self._blank()
        elif final == "r":
            self.top, self.bottom = n(0, 1) - 1, n(1, self.rows) - 1
            self.row = self.col = 0
        elif final == "c":
            self.replies.append("da1")
        elif final == "n" and n(0, 0) == 5:
            self.replies.append("status")


class Quorel:
    """The program on a pseudo-terminal that is its controlling terminal."""

    def __init__(self, argv, cols=80, rows=25, env=None, stdout=None, kitty=False,
                 answer=True):
        self.master, self.slave = os.openpty()
        self._winsize(self.slave, cols, rows)
        self.before = termios.tcgetattr(self.slave)
        self.screen = Screen(cols, rows)
        self.kitty, self.answer = kitty, answer
        environment = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        environment.pop("COLORTERM", None)
        environment.pop("WT_SESSION", None)
        environment.update(env or {})
        slave = self.slave

        def controlling():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(argv, stdin=slave, stdout=stdout or slave, stderr=slave,
                                     env=environment, preexec_fn=controlling, close_fds=True)
        self.raw = b""

    @staticmethod
    def _winsize(fd, cols, rows):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def resize(self, cols, rows):
        self.screen.resize(cols, rows)
        self._winsize(self.master, cols, rows)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.raw += data
        self.screen.feed(data)
        for what in self.screen.replies:
            if what == "kitty" and self.kitty:
                self.send(b"\x1b[?0u")
            elif what == "da1" and self.answer:
                self.send(b"\x1b[?62;22c")
            elif what == "status" and self.answer:
                self.send(b"\x1b[0n")
        self.screen.replies.clear()
        return True

    def wait_for(self, test, timeout=5.0, what="screen"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if test(self.screen):
                return
            self.pump(min(0.05, max(0.0, end - time.monotonic())))
        if test(self.screen):
            return
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.screen.dump()))

    def wait_text(self, row, text, timeout=5.0):
        self.wait_for(lambda s: text in s.text(row), timeout, repr(text) + " on row %d" % row)

    def send(self, data):
        os.write(self.master, data)

    def click(self, col, row, modifiers=0):
        """A left press and release at 0-based (col, row), as SGR reports."""
        b = modifiers
        self.send(b"\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm" % (b, col + 1, row + 1, b, col + 1, row + 1))

    def wait_exit(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            code = self.proc.poll()
            if code is not None:
                while self.pump(0.02):
                    pass
                return code
            self.pump(0.02)
        self.proc.kill()
        raise AssertionError("the program did not end; screen:\n" + self.screen.dump())

    def modes_restored(self):
        """The terminal as the program found it: main screen, cursor shown,
        every reporting mode off, the original termios."""
        m = self.screen.modes
        problems = []
        if m.get(1049, False):
            problems.append("still on the alternate screen")
        if not m.get(25, True):
            problems.append("cursor still hidden")
        for mode in (1000, 1002, 1003, 1004, 1006, 2004, 9001):
            if m.get(mode, False):
                problems.append("mode %d still on" % mode)
        if self.kitty and self.screen.seen.count("\x1b[>11u") != self.screen.seen.count("\x1b[<u"):
            problems.append("kitty flags pushed and popped unevenly")
        after = termios.tcgetattr(self.slave)
        if after[:6] != self.before[:6]:
            problems.append("termios not restored")
        return problems

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
