"""Runs the built quorel on a real pseudo-terminal and reads its screen.

The program's output goes through a small terminal model (the sequences the
terminal backend sends: cursor moves, SGR, erase, scroll region, index,
private modes, the alternate screen, UTF-8 text), so a test can wait for
texts at given places, inject input (keys, SGR mouse reports, CSI u events)
and check the modes the program left the terminal in.
"""
import codecs
import glob
import fcntl
import os
import re
import select
import shutil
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
    if not hasattr(os, "openpty"):
        skip("python3 has no pseudo-terminals here")
    if not os.access(binary, os.X_OK):
        skip("the quorel binary is not built: " + binary)
    lib = os.path.join(source, "examples", "sample.lib")
    if not os.path.exists(lib):
        lib = os.path.join(os.environ.get("QUOREL_SHARED_LIBS", ""), "sample.lib")
    if not os.path.exists(lib):
        skip("no sample library")
    return binary, os.path.abspath(lib)


def shared_libraries():
    """The real libraries in the folder the build names (QUOREL_SHARED_LIBS),
    sorted; none when it is unset or empty."""
    folder = os.environ.get("QUOREL_SHARED_LIBS", "")
    return sorted(glob.glob(os.path.join(folder, "*.lib"))) if folder else []


# Row 0's right end: the free memory ("%3lu Kb") and the clock, whose hour
# is padded with a blank before 10:00 (" 7:05:09") and has two digits after.
# Both change while the program idles, and a frame may come before they are
# first drawn; tests and benchmarks that wait for a screen to settle compare
# it with these columns masked.
STATUS_COLUMN = 65  # where "999 Kb 14:03:22" begins


def without_status(screen):
    """The screen's rows as text, the free memory and the clock masked."""
    rows = [screen.text(r) for r in range(screen.rows)]
    rows[0] = rows[0][:STATUS_COLUMN] + "-" * (len(rows[0]) - STATUS_COLUMN)
    return rows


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
        self.replies = []  # requests seen: 'da1', 'kitty', 'status', 'mode N'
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
                if s[i + 1] == "\x1b":  # a new sequence cancels the one begun
                    i += 1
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
        if private == "?" and final == "p":  # a mode query, CSI ? mode $ p
            self.replies.append("mode " + params)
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


def mklib(binary):
    """The library generator built next to the program."""
    tool = os.path.join(os.path.dirname(binary), "tools", "mklib")
    if not os.access(tool, os.X_OK):
        skip("mklib is not built: " + tool)
    return tool


# Job control as a shell does it: a session leader that puts the program into
# a process group of its own in the foreground, so that the group is not
# orphaned and a stop signal really stops it. It reports the program's id on
# the descriptor argv[1] and ends as the program ended.
JOB_LEADER = r"""
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.close(int(sys.argv[1]))
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execv(sys.argv[2], sys.argv[2:])
try:
    os.setpgid(pid, pid)
except OSError:
    pass
os.write(int(sys.argv[1]), b"%d" % pid)
os.close(int(sys.argv[1]))
_, status = os.waitpid(pid, 0)
if os.WIFSIGNALED(status):
    signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
    os.kill(os.getpid(), os.WTERMSIG(status))
os._exit(os.waitstatus_to_exitcode(status))
"""


def stty_settings(fd):
    """The terminal's settings as `stty -g` prints them (None without stty)."""
    if shutil.which("stty") is None:
        return None
    return subprocess.run(["stty", "-g"], stdin=fd, stdout=subprocess.PIPE, check=True,
                          timeout=10).stdout.decode().strip()


def no_core_dumps():
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Quorel:
    """The program on a pseudo-terminal that is its controlling terminal
    (controlling=False: only its standard streams; job=True: in a process
    group of its own under a session leader, as a shell runs it)."""

    def __init__(self, argv, cols=80, rows=25, env=None, stdout=None, kitty=False,
                 answer=True, controlling=True, job=False, cwd=None, stty=False, sync=True):
        self.master, self.slave = os.openpty()
        self._winsize(self.slave, cols, rows)
        self.before = termios.tcgetattr(self.slave)
        self.stty_before = stty_settings(self.slave) if stty else None
        self.screen = Screen(cols, rows)
        self.kitty, self.answer, self.sync = kitty, answer, sync
        environment = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        environment.pop("COLORTERM", None)
        environment.pop("WT_SESSION", None)
        # The keyboard of a desktop the tests run on is no input of theirs.
        environment.pop("DISPLAY", None)
        environment.pop("WINDOWID", None)
        environment.update(env or {})
        slave = self.slave

        def start():
            no_core_dumps()
            os.setsid()
            if controlling or job:
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        pass_fds = ()
        if job:
            report, told = os.pipe()
            argv = [sys.executable, "-c", JOB_LEADER, str(told)] + list(argv)
            pass_fds = (told,)
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=stdout or slave, stderr=slave,
                                     env=environment, preexec_fn=start, close_fds=True,
                                     pass_fds=pass_fds, cwd=cwd)
        self.pid = self.proc.pid
        if job:
            os.close(told)
            with os.fdopen(report, "rb") as r:
                self.pid = int(r.read(32) or b"0")
            check(self.pid > 0, "the job leader started no program")
        self.raw = b""

    @staticmethod
    def _winsize(fd, cols, rows):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def resize(self, cols, rows):
        self.screen.resize(cols, rows)
        self._winsize(self.master, cols, rows)

    def pump(self, timeout, limit=65536):
        """Reads what the program wrote, at most `limit` bytes, and answers
        its requests (sync=False: as a terminal that does not answer the
        mode query, as st)."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, limit)
        except OSError:
            return False
        if not data:
            return False
        self.take(data)
        return True

    def take(self, data):
        """Bytes the program wrote, as the terminal gets them: drawn, and its
        requests answered."""
        self.raw += data
        self.screen.feed(data)
        for what in self.screen.replies:
            if what == "kitty" and self.kitty:
                self.reply(b"\x1b[?0u")
            elif what == "da1" and self.answer:
                self.reply(b"\x1b[?62;22c")
            elif what == "status" and self.answer:
                self.reply(b"\x1b[0n")
            elif what == "mode 2026" and self.answer and self.sync:
                self.reply(b"\x1b[?2026;2$y")
        self.screen.replies.clear()

    def reply(self, answer):
        self.send(answer)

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

    def signal(self, sig):
        os.kill(self.pid, sig)

    def state(self):
        """The program's state letter in /proc (R, S, T, Z ...)."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None

    def hang_up(self):
        """Closes the master side: the terminal went away."""
        os.close(self.master)
        self.master = None

    def reap(self, timeout):
        """Waits without reading the terminal; returns the exit code (negative:
        the signal) and the CPU seconds the program used, or None for the
        code when it did not end in time."""
        end = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                return self.proc.returncode, usage.ru_utime + usage.ru_stime
            if time.monotonic() > end:
                return None, None
            time.sleep(0.02)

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
        if self.kitty and self.screen.seen.count("\x1b[>15u") != self.screen.seen.count("\x1b[<u"):
            problems.append("kitty flags pushed and popped unevenly")
        after = termios.tcgetattr(self.slave)
        if after[:6] != self.before[:6]:
            problems.append("termios not restored")
        return problems

    def close(self):
        if self.proc.poll() is None:
            if self.pid != self.proc.pid:
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except OSError:
                    pass
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)
        os.close(self.slave)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Tmux:
    """The program in a tmux pane of its own server (socket name unique to
    this process), driven with send-keys and read with capture-pane. The
    pane's shell prints EXIT=<code> when the program ends."""

    servers = 0

    def __init__(self, argv, cols=80, rows=25, cwd=None):
        if shutil.which("tmux") is None:
            skip("tmux is not installed")
        Tmux.servers += 1
        self.sock = "quorel-test-%d-%d" % (os.getpid(), Tmux.servers)
        command = "env -u DISPLAY -u WINDOWID TERM=screen-256color LC_ALL=C.UTF-8 %s; echo EXIT=$?; sleep 30" % \
            " ".join("'%s'" % a.replace("'", "'\\''") for a in argv)
        self.run("new-session", "-d", "-s", "q", "-x", str(cols), "-y", str(rows),
                 *(["-c", cwd] if cwd else []), command)

    def run(self, *a, check_rc=True):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null"] + list(a),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=check_rc,
                              timeout=10).stdout.decode("utf-8", "replace")

    def lines(self):
        return self.run("capture-pane", "-p", "-t", "q", check_rc=False).split("\n")

    def send_keys(self, *keys, literal=False):
        self.run("send-keys", "-t", "q", *(["-l"] if literal else []), *keys)

    def wait_for(self, test, what, timeout=5.0):
        end = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if test(lines):
                return lines
            if time.monotonic() > end:
                raise AssertionError("timed out waiting for %s:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.03)

    def close(self):
        self.run("kill-server", check_rc=False)
