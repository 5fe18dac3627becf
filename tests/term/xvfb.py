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

from harness import Screen, check, skip

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "relay.py")
CLICK = 0.05  # seconds a click holds the button down
SIZE_SETTLES = 0.3  # seconds without a new size after which a resize is done

# How each terminal is told its size and the program to run (the program's
# words follow). Terminals are started with a clean environment of their own.
TERMINALS = {
    "xterm": ["xterm", "-geometry", "80x25", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x25", "-e"],
    "st": ["st", "-g", "80x25", "-e"],
    "xfce4-terminal": ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
                       "--hide-scrollbar", "--geometry", "80x25", "-x"],
    "kitty": ["kitty", "--config", "NONE", "-o", "remember_window_size=no",
              "-o", "initial_window_width=80c", "-o", "initial_window_height=25c"],
    "alacritty": ["alacritty", "--config-file", "/dev/null", "-o", "window.dimensions.columns=80",
                  "-o", "window.dimensions.lines=25", "-e"],
    "konsole": ["konsole", "--nofork", "--hide-menubar", "--hide-tabbar",
                "-p", "TerminalColumns=80", "-p", "TerminalRows=25", "-e"],
    "mlterm": ["mlterm", "-g", "80x25", "-e"],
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


def cell_colour(w, rgb, cells):
    """The function of (col, row) giving the RGB colour at the centre of
    that cell of cells (left, top, width, height) in the w pixels wide
    image rgb."""
    left, top, width, height = cells

    def at(col, row):
        x, y = int(left + (col + 0.5) * width), int(top + (row + 0.5) * height)
        r, g, b = rgb[3 * (w * y + x):3 * (w * y + x) + 3]
        return (r << 16) | (g << 8) | b
    return at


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
        # -noreset: without it the server starts itself anew each time its
        # last client leaves, and a client connecting meanwhile (the next
        # xdotool) fails.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"] + extra,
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
        argv = ["xdotool"] + [str(w) for w in words]
        r = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=15)
        if r.returncode != 0:
            raise AssertionError("%s: exit %d: %s" % (" ".join(argv), r.returncode,
                                                      r.stderr.decode("utf-8", "replace").strip()))
        return r.stdout.decode()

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

    def terminal(self, name, argv, env=None, follow=False):
        """follow: the relay passes resizes on and asks the terminal its
        modes after the program (relay.py --follow)."""
        needs(TERMINALS[name][0])
        return Terminal(self, name, argv, env, follow)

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

    def __init__(self, x, name, argv, env, follow):
        self.x, self.name = x, name
        self.dir = tempfile.mkdtemp(prefix="terminal-", dir=x.dir)
        self.log = os.path.join(self.dir, "out")
        open(self.log, "wb").close()
        relay = ["python3", RELAY] + (["--follow"] if follow else []) + [self.log]
        self.proc = x.spawn(TERMINALS[name] + relay + list(argv), env)
        self.screen = Screen(80, 25)
        self.offset = 0
        self.cells = None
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

    def size(self):
        """The window's width and height in pixels."""
        geometry = self.x.xdotool("getwindowgeometry", "--shell", self.window)
        size = dict(line.split("=") for line in geometry.split())
        return int(size["WIDTH"]), int(size["HEIGHT"])

    def click(self, col, row, button=1):
        """A click on the cell (col, row) of the window: on the cells found
        by locate(), otherwise as if the cells filled the window; the left
        button is held as long as a hand holds it. Buttons 4 and 5 are the
        wheel's notches up and down."""
        if self.cells:
            left, top, width, height = self.cells
        else:
            (w, h), left, top = self.size(), 0, 0
            width, height = w / 80, h / 25
        self.x.xdotool("mousemove", "--window", self.window, int(left + (col + 0.5) * width),
                       int(top + (row + 0.5) * height))
        if button == 1:
            self.x.xdotool("mousedown", 1)
            time.sleep(CLICK)
            self.x.xdotool("mouseup", 1)
        else:
            self.x.xdotool("click", button)

    def screenshot(self):
        """The window's pixels: (width, height, RGB bytes)."""
        needs("import")
        ppm = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                             env=self.x.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=True, timeout=15).stdout
        fields = ppm.split(maxsplit=4)
        check(fields[0] == b"P6" and fields[3] == b"255", "a binary 8-bit PPM from import")
        return int(fields[1]), int(fields[2]), fields[4]

    def locate(self, colours):
        """Finds the 80x25 cells in the window as the box of the pixel
        lines with many pixels of exactly these RGB colours (the colours of
        row 0's left end and row 24's right end among them); sets
        self.cells to (left, top, cell width, cell height) and returns a
        function of (col, row) giving the colour at the cell's centre. None
        when no pixel has them."""
        w, h, rgb = self.screenshot()
        wanted = {bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) for c in colours}
        xs, ys = [], []
        for y in range(h):
            line = rgb[3 * w * y:3 * w * (y + 1)]
            found = [x for x in range(w) if line[3 * x:3 * x + 3] in wanted]
            if len(found) > w // 8:  # a pixel line of cells, not a smoothed glyph
                xs += (found[0], found[-1])
                ys.append(y)
        if not xs:
            return None
        left, top = min(xs), min(ys)
        self.cells = (left, top, (max(xs) + 1 - left) / 80, (max(ys) + 1 - top) / 25)
        return cell_colour(w, rgb, self.cells)

    def sample(self):
        """A function of (col, row) giving the colour at the cell's centre,
        the cells taken to fill the window."""
        w, h, rgb = self.screenshot()
        return cell_colour(w, rgb, (0, 0, w / 80, h / 25))

    def resize(self, cols, rows):
        """Makes the window cols x rows cells: the size in pixels (from the
        cells locate() found, or else as if the cells filled the window) is
        mended until the terminal tells the relay that size."""
        was_cols, was_rows = self.cell_size()
        if self.cells:
            width, height = self.cells[2:]
        else:
            w, h = self.size()
            width, height = w / was_cols, h / was_rows
        w, h = self.size()
        w, h = w - (was_cols - cols) * width, h - (was_rows - rows) * height
        for _ in range(4):
            told = self.read(".term")
            self.set_size(int(round(w)), int(round(h)))
            end = time.monotonic() + 3
            while self.read(".term") == told and time.monotonic() < end:
                time.sleep(0.02)
            # A window may pass through sizes on the way: the last one counts.
            while True:
                told = self.read(".term")
                time.sleep(SIZE_SETTLES)
                if self.read(".term") == told:
                    break
            got = self.cell_size()
            if got == (cols, rows):
                return
            w, h = w + (cols - got[0]) * width, h + (rows - got[1]) * height
        raise AssertionError("%s: not made %dx%d (it is %dx%d)" % ((self.name, cols, rows) + got))

    def set_size(self, w, h):
        self.x.xdotool("windowsize", self.window, w, h)

    def cell_size(self):
        """The window's columns and rows as the terminal last told the relay."""
        return tuple(map(int, self.read(".term").split()[-1].split(b"x")))

    def read(self, suffix):
        """What the relay logged in LOG + suffix ('.in': the terminal's
        input to the program, '.after': its answers after the program,
        '.term': TERM and COLORTERM); empty when not yet written."""
        try:
            with open(self.log + suffix, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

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
