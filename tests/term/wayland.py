"""foot on a headless Wayland compositor (sway), driven as from a real
keyboard and mouse: keys with wtype (the virtual keyboard protocol), the
pointer through a virtual pointer (zwlr_virtual_pointer_v1, spoken here on
the Wayland socket itself), screenshots with grim. foot runs the program
through relay.py as the X terminals of xvfb.py do, so the same
harness.Screen reads the screen.

sway refuses to run as root: run as root, the compositor and foot run as
the user nobody, with folders of their own.

  w = Sway()                          # skips the test when a tool is missing
  t = w.foot(["env", "-C", folder, binary, lib])
  w.key("F1"); t.wait_text(...); t.click(4, 24)
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from harness import Screen, check, skip
from xvfb import CLICK, RELAY, Terminal, needs

WIDTH, HEIGHT = 1024, 768  # the headless output
BTN_LEFT = 0x110
NOBODY = 65534
# Each wtype is a new keyboard; foot loses a key pressed at once after one
# keyboard's leave and the next one's enter, so wtype waits this long first.
SETTLE_MS = 50


class Pointer:
    """A virtual pointer on the compositor's seat (the wire protocol: each
    message is the object id, then the size in bytes << 16 | the opcode,
    then the arguments in 32-bit words)."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        registry = self._new()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        callback = self._new()
        self._send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        globals_ = {}
        data = b""
        done = False
        while not done:
            chunk = self.sock.recv(65536)
            check(chunk, "the compositor closed the connection")
            data += chunk
            while len(data) >= 8:
                obj, word = struct.unpack("<II", data[:8])
                size, opcode = word >> 16, word & 0xFFFF
                if len(data) < size:
                    break
                body, data = data[8:size], data[size:]
                if obj == registry and opcode == 0:  # wl_registry.global
                    name, length = struct.unpack("<II", body[:8])
                    interface = body[8:8 + length - 1].decode()
                    globals_[interface] = name
                elif obj == callback:
                    done = True
        if "zwlr_virtual_pointer_manager_v1" not in globals_:
            skip("the compositor has no virtual pointer protocol")
        manager = self._bind(globals_["zwlr_virtual_pointer_manager_v1"],
                             "zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new()
        # create_virtual_pointer(seat: none, the default seat; id)
        self._send(manager, 0, struct.pack("<II", 0, self.pointer))

    def _new(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    def _bind(self, name, interface, version):
        new = self._new()
        text = interface.encode() + b"\0"
        text += b"\0" * (-len(text) % 4)
        self._send(2, 0, struct.pack("<II", name, len(interface) + 1) + text +
                   struct.pack("<II", version, new))
        return new

    def _now(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move(self, x, y):
        self._send(self.pointer, 1,
                   struct.pack("<IIIII", self._now(), int(x), int(y), WIDTH, HEIGHT))
        self._send(self.pointer, 4, b"")  # frame

    def button(self, pressed):
        self._send(self.pointer, 2, struct.pack("<III", self._now(), BTN_LEFT, int(pressed)))
        self._send(self.pointer, 4, b"")

    def wheel(self, down):
        value = struct.pack("<i", (15 if down else -15) * 256)  # wl_fixed
        self._send(self.pointer, 5, struct.pack("<I", 0))  # axis_source: wheel
        self._send(self.pointer, 3, struct.pack("<II", self._now(), 0) + value)
        self._send(self.pointer, 7, struct.pack("<II", self._now(), 0) + value +
                   struct.pack("<i", 1 if down else -1))  # axis_discrete
        self._send(self.pointer, 4, b"")

    def close(self):
        self.sock.close()


class Sway:
    def __init__(self):
        needs("sway", "foot", "wtype", "grim", "swaymsg")
        self.dir = tempfile.mkdtemp(prefix="quorel-sway-")
        os.chmod(self.dir, 0o755)
        self.user = os.getuid()
        if self.user == 0:
            self.user = NOBODY
            os.chown(self.dir, NOBODY, NOBODY)
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        os.chown(runtime, self.user, self.user)
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d\n" % (WIDTH, HEIGHT) +
                    'for_window [app_id="foot"] floating enable\n')
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
                    "XDG_RUNTIME_DIR": runtime, "XDG_CACHE_HOME": os.path.join(self.dir, "cache"),
                    "LC_ALL": "C.UTF-8", "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_LIBINPUT_NO_DEVICES": "1"}
        self._pass_sanitizer_options()
        self.children = []
        self.log = open(os.path.join(self.dir, "sway.log"), "wb")
        self.sway = self.spawn(["sway", "-c", config], stdout=self.log)
        end = time.monotonic() + 15
        while True:
            names = os.listdir(runtime)
            sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc")]
            if sockets and ipc:
                break
            if self.sway.poll() is not None or time.monotonic() > end:
                self.log.flush()
                with open(self.log.name, "rb") as f:
                    said = f.read().decode("utf-8", "replace").strip().split("\n")[-1]
                self.close()
                skip("sway did not start: " + said)
            time.sleep(0.05)
        self.env["WAYLAND_DISPLAY"] = sockets[0]
        self.env["SWAYSOCK"] = os.path.join(runtime, ipc[0])
        self.pointer = Pointer(os.path.join(runtime, sockets[0]))

    def spawn(self, argv, stdout=subprocess.DEVNULL):
        """argv as the compositor's user, in the compositor's folder: the
        test's own may lie where that user cannot enter (a checkout in a
        home folder of mode 0700)."""
        user = self.user

        def drop():
            if os.getuid() != user:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)
        proc = subprocess.Popen(argv, env=self.env, preexec_fn=drop, cwd=self.dir,
                                stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.STDOUT)
        self.children.append(proc)
        return proc

    def run(self, *argv):
        return subprocess.run(list(argv), env=self.env, check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=15).stdout

    def key(self, name):
        """A key with its modifiers, as xdotool names them: 'ctrl+End'."""
        *mods, key = name.split("+")
        argv = ["wtype", "-s", str(SETTLE_MS)]
        for m in mods:
            argv += ["-M", m.lower()]
        argv += ["-k", key] if len(key) > 1 else [key]
        for m in reversed(mods):
            argv += ["-m", m.lower()]
        self.run(*argv)

    def type(self, text):
        self.run("wtype", "-s", str(SETTLE_MS), "-d", "30", text)

    def foot(self, argv, follow=False):
        return Foot(self, argv, follow)

    def _pass_sanitizer_options(self):
        """A sanitizer build's options reach the program in foot too, with
        the leak suppressions where the compositor's user can read them;
        without them every run would end in a leak report and exit 23."""
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name not in os.environ:
                continue
            options = []
            for option in os.environ[name].split(":"):
                key, _, value = option.partition("=")
                if key == "suppressions" and value:
                    option = "suppressions=" + self.reachable(value)
                options.append(option)
            self.env[name] = ":".join(options)

    def reachable(self, path):
        """path, or a copy of it the compositor's user can run or read (the
        file may lie in a folder that user cannot enter)."""
        if os.getuid() == self.user:
            return path
        copy = os.path.join(self.dir, os.path.basename(path))
        if not os.path.exists(copy):
            shutil.copy2(path, copy)
            os.chown(copy, self.user, self.user)
        return copy

    def give(self, path):
        """Lets the compositor's user write path (a folder of the test's)."""
        if os.getuid() != self.user:
            for root, dirs, files in os.walk(path):
                for name in [root] + [os.path.join(root, n) for n in files]:
                    os.chown(name, self.user, self.user)

    def close(self):
        if getattr(self, "pointer", None):
            self.pointer.close()
        for proc in reversed(self.children):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Foot(Terminal):
    """foot running argv through the relay; the Terminal of xvfb.py, with
    the compositor's pointer and screenshots of the whole output."""

    def __init__(self, w, argv, follow):
        self.w, self.name = w, "foot"
        self.dir = tempfile.mkdtemp(prefix="terminal-", dir=w.dir)
        os.chmod(self.dir, 0o755)
        w.give(self.dir)
        self.log = os.path.join(self.dir, "out")
        relay = ["python3", w.reachable(RELAY)] + (["--follow"] if follow else []) + [self.log]
        self.proc = w.spawn(["foot", "-c", "/dev/null", "--window-size-chars=80x25"] + relay +
                            list(argv))
        self.screen = Screen(80, 25)
        self.offset = 0
        self.cells = None
        end = time.monotonic() + 15
        while not os.path.exists(self.log + ".env"):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise AssertionError("foot did not start the program")
            time.sleep(0.05)
        self.windowid = None

    def pump(self):
        if not os.path.exists(self.log):
            return False
        return Terminal.pump(self)

    def focus(self, window=None):
        self.w.run("swaymsg", "[app_id=foot] focus")

    def screenshot(self):
        ppm = self.w.run("grim", "-t", "ppm", "-")
        fields = ppm.split(maxsplit=4)
        check(fields[0] == b"P6" and fields[3] == b"255", "a binary 8-bit PPM from grim")
        return int(fields[1]), int(fields[2]), fields[4]

    def click(self, col, row, button=1):
        left, top, width, height = self.cells
        self.w.pointer.move(left + (col + 0.5) * width, top + (row + 0.5) * height)
        if button == 1:
            self.w.pointer.button(True)
            time.sleep(CLICK)
            self.w.pointer.button(False)
        else:
            self.w.pointer.wheel(button == 5)

    def size(self):
        tree = json.loads(self.w.run("swaymsg", "-t", "get_tree"))
        views = [tree]
        while views:
            view = views.pop()
            if view.get("app_id") == "foot":
                return view["rect"]["width"], view["rect"]["height"]
            views += view.get("nodes", []) + view.get("floating_nodes", [])
        raise AssertionError("foot: no window in sway's tree")

    def set_size(self, w, h):
        self.w.run("swaymsg", "[app_id=foot] resize set width %d px height %d px" % (w, h))
