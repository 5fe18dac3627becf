"""Real terminal emulators on a virtual X server, driven with xdotool.

Xvfb picks a free display itself. A terminal runs the program through
relay.py, which logs the program's output, so harness.Screen reads the
screen the terminal shows; keys and clicks go in through the X server
(xdotool keydown/keyup/key/click: XTEST, as from a real keyboard).

  x = Xvfb()                        # skips the test when Xvfb or xdotool is missing
  t = x.terminal("xterm", [binary, lib])
  t.focus(); x.keydown("Alt_L"); t.wait_text(24, "2Detail")
"""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

from harness import Screen, skip

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "relay.py")

# How each terminal is told its size and the program to run (the program's
# words follow). Terminals are started with a clean environment of their own.
TERMINALS = {
    "xterm": ["xterm", "-geometry", "80x25", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x25", "-e"],
    "st": ["st", "-g", "80x25", "-e"],
    "xfce4-terminal": ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
                       "--hide-scrollbar", "--geometry", "80x25", "-x"],
}


def needs(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)


def write_cookie(path):
    """An authority file of one MIT-MAGIC-COOKIE-1 for any display."""
    name, cookie = b"MIT-MAGIC-COOKIE-1", os.urandom(16)
    with open(path, "wb") as f:
        f.write(struct.pack(">HHH", 0xFFFF, 0, 0) + struct.pack(">H", len(name)) + name +
                struct.pack(">H", len(cookie)) + cookie)


class Xvfb:
    """auth=True: the server lets in only clients with its cookie (those of
    self.env have it)."""

    def __init__(self, size="1024x768x24", auth=False):
        needs("Xvfb", "xdotool")
        self.dir = tempfile.mkdtemp(prefix="quorel-xvfb-")
        extra = []
        if auth:
            self.authority = os.path.join(self.dir, "authority")
            write_cookie(self.authority)
            extra = ["-auth", self.authority]
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"] + extra,
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.proc.kill()
            skip("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8")
        for name in ("WINDOWID", "COLORTERM", "WT_SESSION", "TERM", "XAUTHORITY"):
            self.env.pop(name, None)
        if auth:
            self.env["XAUTHORITY"] = self.authority
        self.children = []

    def xdotool(self, *words):
        return subprocess.run(["xdotool"] + [str(w) for w in words], env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=15).stdout.decode()

    def keydown(self, key):
        self.xdotool("keydown", key)

    def keyup(self, key):
        self.xdotool("keyup", key)

    def key(self, key):
        self.xdotool("key", key)

    def spawn(self, argv, env=None):
        proc = subprocess.Popen(argv, env=dict(self.env, **(env or {})),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.children.append(proc)
        return proc

    def other_window(self):
        """A window of another client, to take the focus away; its id."""
        needs("xmessage")
        self.spawn(["xmessage", "-name", "quorel-other", "-geometry", "200x80+700+600",
                    "other window"])
        return self.xdotool("search", "--sync", "--classname", "quorel-other").split()[0]

    def terminal(self, name, argv, env=None):
        needs(TERMINALS[name][0])
        return Terminal(self, name, argv, env)

    def kill(self):
        """The server goes away under its clients."""
        self.proc.kill()
        self.proc.wait()

    def pause(self):
        """The server stops answering; its clients stay connected."""
        self.proc.send_signal(signal.SIGSTOP)

    def resume(self):
        self.proc.send_signal(signal.SIGCONT)

    def close(self):
        self.resume()
        for proc in reversed(self.children):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Terminal:
    """One terminal emulator window running argv through the relay."""

    def __init__(self, x, name, argv, env):
        self.x, self.name = x, name
        self.dir = tempfile.mkdtemp(prefix="terminal-", dir=x.dir)
        self.log = os.path.join(self.dir, "out")
        open(self.log, "wb").close()
        self.proc = x.spawn(TERMINALS[name] + ["python3", RELAY, self.log] + list(argv), env)
        self.screen = Screen(80, 25)
        self.offset = 0
        end = time.monotonic() + 15
        while not os.path.exists(self.log + ".env"):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise AssertionError("%s did not start the program" % name)
            time.sleep(0.05)
        time.sleep(0.05)
        with open(self.log + ".env") as f:
            given = f.read().strip()
        self.windowid = given or None
        self.window = given or x.xdotool("search", "--sync", "--pid", self.proc.pid).split()[0]

    def pump(self):
        with open(self.log, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        if data:
            self.screen.feed(data)
        return bool(data)

    def wait_for(self, test, timeout=5.0, what="screen"):
        end = time.monotonic() + timeout
        while True:
            self.pump()
            if test(self.screen):
                return
            if time.monotonic() > end:
                raise AssertionError("%s: timed out waiting for %s; screen:\n%s" %
                                     (self.name, what, self.screen.dump()))
            time.sleep(0.02)

    def wait_text(self, row, text, timeout=5.0):
        self.wait_for(lambda s: text in s.text(row), timeout, repr(text) + " on row %d" % row)

    def shows(self, text):
        self.pump()
        return any(text in self.screen.text(r) for r in range(25))

    def focus(self, window=None):
        self.x.xdotool("windowfocus", "--sync", window or self.window)

    def click(self, col, row):
        """A left click on the cell (col, row) of the window."""
        geometry = self.x.xdotool("getwindowgeometry", "--shell", self.window)
        size = dict(line.split("=") for line in geometry.split())
        w, h = int(size["WIDTH"]), int(size["HEIGHT"])
        self.x.xdotool("mousemove", "--window", self.window, int((col + 0.5) * w / 80),
                       int((row + 0.5) * h / 25), "click", 1)

    def pid(self):
        """The program's process id."""
        with open(self.log + ".pid") as f:
            return int(f.read())

    def exit_code(self, timeout=5.0):
        end = time.monotonic() + timeout
        while not os.path.exists(self.log + ".rc"):
            if time.monotonic() > end:
                return None
            time.sleep(0.02)
        time.sleep(0.02)
        with open(self.log + ".rc") as f:
            return int(f.read() or "-1")
