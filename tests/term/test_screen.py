"""GNU screen, while the viewer has mouse reports on, keeps a lone Esc until
the next key and then passes Esc together with that key. Where the held
modifiers are known (an X server, here Xvfb through DISPLAY; the kitty
protocol, played on a bare pseudo-terminal), Esc and a key without Alt held
are Esc followed by the key, with Alt held Alt plus the key. Without such a
source Esc and a key stay Alt plus the key, and Esc pressed twice acts.
With the X server every key of the viewer's table (keys.py) works in screen."""
import os
import shutil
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
        sockets = os.path.join(self.dir, "sockets")
        os.mkdir(sockets, 0o700)
        self.q = Quorel(["screen", "-c", rc, "-S", "quorel-test"] + list(argv),
                        env=dict(env, SCREENDIR=sockets), cwd=cwd)
        self.q.wait_text(24, MAIN_BAR, timeout=10)
        self.q.wait_for(lambda s: "Record 1 /" in s.text(0), what="the first frame")

    def ended(self):
        """The viewer's end ends screen's only window, and screen with it."""
        return self.q.wait_exit(5.0) == 0

    def close(self):
        self.q.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def key_table(x, env):
    """The viewer's key table in screen, in a tmux pane (whose screen tmux
    keeps, whatever sequences screen draws with), with the X server as the
    source: a lone Esc goes with the next key, here Ctrl+C (a key the viewer
    ignores), and the keys sent with an Esc prefix for Alt with Alt held."""
    class Driver:
        def __init__(self, cwd, argv):
            self.dir = tempfile.mkdtemp(prefix="quorel-screen-")
            rc = os.path.join(self.dir, "screenrc")
            with open(rc, "w") as f:
                f.write("startup_message off\n")
            sockets = os.path.join(self.dir, "sockets")
            os.mkdir(sockets, 0o700)
            given = ["%s=%s" % item for item in dict(env, SCREENDIR=sockets).items()]
            self.t = Tmux(["env"] + given + ["screen", "-c", rc, "-S", "quorel-test"] + argv,
                          cwd=cwd)

        def send(self, data):
            self.t.run("send-keys", "-t", "q", "-H", *("%02x" % b for b in data))

        def press(self, key):
            data = keys.KEYS[key][0]
            if key == "Esc":
                self.send(data)
                time.sleep(SETTLE)
                self.send(b"\x03")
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
            self.t.close()
            shutil.rmtree(self.dir, ignore_errors=True)

    keys.run(Driver, binary)


def without_source():
    s = InScreen({})
    q = s.q
    try:
        # Esc, then Down: screen passes Esc with Down, which stays Alt+Down,
        # nothing in the search field.
        q.send(F7)
        q.wait_text(7, PROMPT)
        q.send(b"\x1b")
        settle(q)
        q.send(DOWN)
        settle(q)
        check(PROMPT in q.screen.text(7), "without a source: Esc and Down closed the field")
        # Esc twice: the field closes (the second Esc then quits the viewer).
        q.send(b"\x1b\x1b")
        check(s.ended(), "without a source: Esc twice did not act")
    finally:
        s.close()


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
        q.send(b"\x1b" + DOWN)
        q.wait_for(lambda _: PROMPT not in q.screen.text(7) and record(q, 2),
                   what="with kitty's events: Esc closing the field, then Down")
        q.send(b"\x1b[57443;3u")  # Alt held
        q.wait_text(24, ALT_BAR)
        q.send(b"\x1bx")
        check(q.wait_exit(3.0) == 0, "with kitty's events: Alt held and Esc x did not quit")
    finally:
        q.close()


if shutil.which("screen") is None:
    kitty_on_a_pty()
    skip("GNU screen is not installed (the kitty case passed)")
without_source()
with_x_server()
kitty_on_a_pty()
print("ok")
