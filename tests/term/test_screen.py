"""GNU screen, while mouse reports are on, keeps a lone Esc until the next key
and then passes Esc together with that key; the viewer, told screen by its
secondary device attributes, asks for no mouse reports there, so one Esc
closes the search field and one quits, and nothing reaches the shell after
it. Where the held modifiers are known (an X server, here Xvfb through
DISPLAY; the kitty protocol, played on a bare pseudo-terminal), Esc and a key
without Alt held are Esc followed by the key, with Alt held Alt plus the
key. With the X server every key of the viewer's table (keys.py) works in
screen. Every process the test starts has ended when it ends: the test is
the subreaper of screen's own process, and looks for any left."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import keys
from harness import Quorel, Tmux, args, check, skip

MAIN_BAR = " 1Help   2Info"
ALT_BAR = " 1       2Detail 3Extern"
PROMPT = "String "  # the search field, row 7
F7, DOWN = b"\x1b[18~", b"\x1b[B"
SETTLE = 0.5  # seconds in which a change that should not come would show

binary, lib = args()

# What reaches the shell after the viewer: read for a second without echo,
# then written as LEFT=<bytes>.
LEFT_READER = r"""
import os, select, termios
saved = termios.tcgetattr(0)
quiet = termios.tcgetattr(0)
quiet[3] &= ~(termios.ICANON | termios.ECHO)
termios.tcsetattr(0, termios.TCSANOW, quiet)
got = b""
while select.select([0], [], [], 1.0)[0]:
    got += os.read(0, 100)
termios.tcsetattr(0, termios.TCSANOW, saved)
print("LEFT=%r" % got, flush=True)
"""


def then_left(report):
    """The viewer, then its exit code and what reached the shell, in the file `report`."""
    return ["sh", "-c", '"$0" "$1"; echo "EXIT=$?" >"$4"; "$2" -c "$3" >>"$4"', binary, lib,
            sys.executable, LEFT_READER, report]

PR_SET_CHILD_SUBREAPER = 36  # <linux/prctl.h>


def adopt_orphans():
    """Processes that leave their parent (screen's session, the tmux server)
    become children of this script, so that any left at the end is found."""
    libc = ctypes.CDLL(None, use_errno=True)
    check(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0, "prctl: cannot be a subreaper")


def children():
    """This script's children still running, as (pid, name); ended ones are reaped."""
    while True:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                break
        except ChildProcessError:
            break
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if int(rest[1]) == os.getpid() and rest[0] != "Z":
            found.append((int(entry), name))
    return found


def none_left():
    """Fails when a process this script started is still running (they are
    ended then, so that no run leaves one behind)."""
    end = time.monotonic() + 5.0
    left = children()
    while left and time.monotonic() < end:
        time.sleep(0.1)
        left = children()
    for pid, _ in left:
        os.kill(pid, signal.SIGKILL)
    check(not left, "processes left running: %s" % ", ".join("%d %s" % p for p in left))


def quit_session(sockets):
    """Ends the screen session of the test (and the viewer in it)."""
    subprocess.run(["screen", "-S", "quorel-test", "-X", "quit"],
                   env=dict(os.environ, SCREENDIR=sockets), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=10)


def record(q, n):
    return "Record %d /" % n in q.screen.text(0)


def settle(q):
    end = time.monotonic() + SETTLE
    while time.monotonic() < end:
        q.pump(0.05)


class InScreen:
    """The viewer (argv: its command line) in a screen session of its own on
    a pseudo-terminal."""

    def __init__(self, env, argv=(binary, lib), cwd=None):
        self.dir = tempfile.mkdtemp(prefix="quorel-screen-")
        rc = os.path.join(self.dir, "screenrc")
        with open(rc, "w") as f:
            f.write("startup_message off\n")
        self.sockets = os.path.join(self.dir, "sockets")
        os.mkdir(self.sockets, 0o700)
        self.q = Quorel(["screen", "-c", rc, "-S", "quorel-test"] + list(argv),
                        env=dict(env, SCREENDIR=self.sockets), cwd=cwd)
        self.q.wait_text(24, MAIN_BAR, timeout=10)
        self.q.wait_for(lambda s: "Record 1 /" in s.text(0), what="the first frame")

    def ended(self):
        """The viewer's end ends screen's only window, and screen with it."""
        return self.q.wait_exit(5.0) == 0

    def close(self):
        quit_session(self.sockets)
        self.q.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def key_table(x, env):
    """The viewer's key table in screen, in a tmux pane (whose screen tmux
    keeps, whatever sequences screen draws with), with the X server as the
    source: a lone Esc is given screen's maptimeout before the next key, and
    the keys sent with an Esc prefix for Alt with Alt held."""
    class Driver:
        def __init__(self, cwd, argv):
            self.dir = tempfile.mkdtemp(prefix="quorel-screen-")
            rc = os.path.join(self.dir, "screenrc")
            with open(rc, "w") as f:
                f.write("startup_message off\n")
            self.sockets = os.path.join(self.dir, "sockets")
            os.mkdir(self.sockets, 0o700)
            given = ["%s=%s" % item for item in dict(env, SCREENDIR=self.sockets).items()]
            self.t = Tmux(["env"] + given + ["screen", "-c", rc, "-S", "quorel-test"] + argv,
                          cwd=cwd)

        def send(self, data):
            self.t.run("send-keys", "-t", "q", "-H", *("%02x" % b for b in data))

        def press(self, key):
            data = keys.KEYS[key][0]
            if key == "Esc":
                self.send(data)
                time.sleep(SETTLE)
            elif data.startswith(b"\x1b") and not data.startswith((b"\x1b[", b"\x1bO")):
                x.keydown("Alt_L")
                try:
                    self.wait(lambda rows: ALT_BAR in rows[24], "Alt held")
                    self.send(data)
                    time.sleep(SETTLE)
                finally:
                    x.keyup("Alt_L")
            else:
                self.send(data)

        def type(self, text):
            self.t.send_keys(text, literal=True)

        def wait(self, test, what):
            self.t.wait_for(lambda lines: len(lines) >= 25 and test(lines[:25]), what)

        def quit_check(self, what):
            self.t.wait_for(lambda lines: any("EXIT=0" in line for line in lines),
                            what + ": exit code 0")

        def close(self):
            quit_session(self.sockets)
            self.t.close()
            shutil.rmtree(self.dir, ignore_errors=True)

    keys.run(Driver, binary)


def without_source():
    reports = tempfile.mkdtemp(prefix="quorel-screen-left-")
    report = os.path.join(reports, "left")
    s = InScreen({}, argv=then_left(report))
    q = s.q
    try:
        # Told screen, the viewer turns the mouse reports off again.
        settle(q)
        check(not any(q.screen.modes.get(mode) for mode in (9, 1000, 1002, 1003)),
              "the mouse reports are on in screen")
        # One Esc closes the search field; Down then moves the cursor.
        q.send(F7)
        q.wait_text(7, PROMPT)
        q.send(b"\x1b")
        q.wait_for(lambda _: PROMPT not in q.screen.text(7),
                   what="without a source: Esc closing the field")
        q.send(DOWN)
        q.wait_for(lambda _: record(q, 2), what="Down after Esc")
        # One Esc quits, and nothing of it reaches the shell.
        q.send(b"\x1b")
        check(s.ended(), "without a source: Esc did not quit")
        with open(report) as f:
            told = f.read().split()
        check(told == ["EXIT=0", "LEFT=b''"], "after the viewer: %s" % told)
    finally:
        s.close()
        shutil.rmtree(reports, ignore_errors=True)


def with_x_server():
    try:
        from xvfb import Xvfb
        x = Xvfb(auth=True)
    except SystemExit:
        print("SKIP screen with an X server: no Xvfb (the case without one passed)")
        return
    try:
        s = InScreen({"DISPLAY": x.display, "XAUTHORITY": x.authority})
        q = s.q
        try:
            q.send(F7)
            q.wait_text(7, PROMPT)
            q.send(b"\x1b")
            settle(q)
            q.send(DOWN)
            q.wait_for(lambda _: PROMPT not in q.screen.text(7) and record(q, 2),
                       what="with the X server: Esc closing the field, then Down")
            # Alt held on the server: Esc before x is Alt+X, which quits.
            x.keydown("Alt_L")
            q.wait_text(24, ALT_BAR)
            q.send(b"\x1bx")
            check(s.ended(), "with the X server: Alt held and Esc x did not quit")
        finally:
            x.keyup("Alt_L")
            s.close()
        key_table(x, {"DISPLAY": x.display, "XAUTHORITY": x.authority})
    finally:
        x.close()


def kitty_on_a_pty():
    q = Quorel([binary, lib], kitty=True)
    try:
        q.wait_text(24, MAIN_BAR)
        q.wait_for(lambda s: "\x1b[>15u" in s.seen, what="the kitty flags pushed")
        q.send(b"\x1b[57443;3u\x1b[57443;1:3u")  # Alt pressed and let go
        q.send(F7)
        q.wait_text(7, PROMPT)
        # Esc before a character (a sequence after an Esc in the same read is Alt
        # with that key, see the decoder's tests): Esc, then the character.
        q.send(b"\x1bm")
        q.wait_for(lambda _: PROMPT not in q.screen.text(7),
                   what="with kitty's events: Esc closing the field")
        settle(q)
        check(PROMPT not in q.screen.text(7) and record(q, 1), "with kitty's events: m after Esc")
        q.send(b"\x1b[57443;3u")  # Alt held
        q.wait_text(24, ALT_BAR)
        q.send(b"\x1bx")
        check(q.wait_exit(3.0) == 0, "with kitty's events: Alt held and Esc x did not quit")
    finally:
        q.close()


adopt_orphans()
try:
    if shutil.which("screen") is None:
        kitty_on_a_pty()
        skip("GNU screen is not installed (the kitty case passed)")
    without_source()
    with_x_server()
    kitty_on_a_pty()
finally:
    none_left()
print("ok")
