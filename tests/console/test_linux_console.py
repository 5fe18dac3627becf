"""quorel on a real Linux virtual console: Debian's kernel boots in QEMU with
an initramfs of busybox, the program and its shared libraries, and a
library; quorel runs on tty1 (TERM=linux). Keys go in through QEMU's QMP
socket as presses and releases, so a modifier can be held; the screen comes
back from /dev/vcsa1 over the serial port, where a shell loop runs the
test's commands.

    test_linux_console.py QUOREL VT_PROBE SOURCE_DIR KERNEL_DIR

KERNEL_DIR holds the unpacked kernel package (boot/vmlinuz-*), as .ci/run
fetches it. Skips when qemu-system-x86_64, the kernel, busybox (static) or
cpio are missing.
"""
import glob
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "term"))
import keys  # noqa: E402
from harness import check, skip  # noqa: E402

BOOT_TIMEOUT = 240  # seconds; emulated (no KVM), the kernel boots in about ten
WAIT = 30  # for any one effect on the screen
ROWS, COLS = 25, 80
BAR_ROW = 24
# Cells 1-based, as the kernel counts them: slot 2 of the bar, the scroll
# bar below and above its thumb.
SLOT2 = (13, 25)
SCROLL_BAR_BELOW, SCROLL_BAR_ABOVE = (80, 21), (80, 3)
ALT_BAR, ALT_HELP = " 1       2Detail 3Extern", "Alt+X"
BLANK_ATTRIBUTE = 0x07

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
stty -echo
export TERM=linux HOME=/work
openvt -c 1 -s -- /bin/sh /work/tty1.sh
echo @@READY
while read -r line; do eval "$line" 2>&1; echo @@DONE; done
"""

# On tty1: the program as a job of a shell with job control (so that a stop
# signal stops it: the system discards those in a group that no shell
# watches), and after it the shell's part: when it stopped, a line read from
# the keyboard, then the job continued in the foreground; when it ended, the
# terminal's modes set right as a shell does after a job that was killed,
# then a line read from the keyboard.
TTY1 = r"""export TERM=linux HOME=/work ASAN_OPTIONS=detect_leaks=0
cd /work
set -m
while :; do
  /work/quorel keys.lib /e
  status=$?
  if [ $status = 148 ]; then
    echo "@@STOPPED" >/dev/ttyS0
    read -r go
    fg
    status=$?
  fi
  stty sane
  echo "@@QUIT $status" >/dev/ttyS0
  read -r typed
  echo "@@TYPED $typed" >/dev/ttyS0
done
"""


def tools(kernel_dir):
    qemu = shutil.which("qemu-system-x86_64")
    if qemu is None:
        skip("qemu-system-x86_64 is not installed (package qemu-system-x86)")
    kernels = sorted(glob.glob(os.path.join(kernel_dir, "boot", "vmlinuz-*")))
    if not kernels:
        skip("no kernel in %s (.ci/run fetches the one linux-image-amd64 depends on)" % kernel_dir)
    busybox = shutil.which("busybox")
    if busybox is None or shared_objects(busybox):
        skip("no static busybox (package busybox-static)")
    if shutil.which("cpio") is None:
        skip("cpio is not installed")
    return qemu, kernels[-1], busybox


def shared_objects(binary):
    """The shared libraries the binary loads, with the dynamic loader."""
    out = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.search(r"(/\S+) \(0x", line)
        if m:
            found.append(m.group(1))
    return found


def initramfs(where, busybox, programs, library_dir):
    root = os.path.join(where, "root")
    for d in ("bin", "proc", "sys", "dev", "work", "tmp"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    shutil.copy(busybox, os.path.join(root, "bin", "busybox"))
    for name, binary in programs.items():
        os.makedirs(os.path.dirname(os.path.join(root, "work", name)), exist_ok=True)
        shutil.copy(binary, os.path.join(root, "work", name))
        for lib in shared_objects(binary):
            target = os.path.join(root, lib.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(os.path.realpath(lib), target)
    for name in os.listdir(library_dir):
        shutil.copy(os.path.join(library_dir, name), os.path.join(root, "work", name))
    for name, text, mode in (("init", INIT, 0o755), ("work/tty1.sh", TTY1, 0o644)):
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
        os.chmod(os.path.join(root, name), mode)
    image = os.path.join(where, "initrd.cpio")
    files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root, input=files,
                       stdout=out, check=True)
    return image


class Machine:
    def __init__(self, qemu, kernel, image, where):
        self.qmp_path = os.path.join(where, "qmp.sock")
        self.proc = subprocess.Popen(
            [qemu, "-machine", "pc,accel=tcg", "-m", "512", "-display", "none",
             "-vga", "std", "-monitor", "none", "-serial", "stdio", "-no-reboot",
             "-kernel", kernel, "-initrd", image,
             "-append", "console=ttyS0 quiet loglevel=1 rdinit=/init panic=-1",
             "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.serial = b""
        self.qmp = None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def read_serial(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if ready:
            data = os.read(self.proc.stdout.fileno(), 65536)
            if not data:
                check(False, "QEMU ended: " + self.proc.stderr.read().decode(errors="replace"))
            self.serial += data

    def expect(self, pattern, timeout):
        """Waits for a serial line matching `pattern`; answers its match,
        taking the serial output up to it."""
        end = time.monotonic() + timeout
        while True:
            m = re.search(pattern.encode(), self.serial)
            if m:
                self.serial = self.serial[m.end():]
                return m
            left = end - time.monotonic()
            check(left > 0, "no %r on the serial port; it had: %r" % (pattern, self.serial[-400:]))
            self.read_serial(left)

    def run(self, command, timeout=WAIT):
        """A shell command in the guest; answers its output."""
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()
        m = self.expect(r"((?:.|\n)*?)@@DONE", timeout)
        return m.group(1).decode(errors="replace").replace("\r", "")

    def connect_qmp(self):
        self.qmp = socket.socket(socket.AF_UNIX)
        self.qmp.settimeout(WAIT)
        self.qmp.connect(self.qmp_path)
        self.qmp_file = self.qmp.makefile("rw")
        self.qmp_file.readline()  # the greeting
        self.qmp_command({"execute": "qmp_capabilities"})

    def qmp_command(self, command):
        self.qmp_file.write(json.dumps(command) + "\n")
        self.qmp_file.flush()
        while True:
            answer = json.loads(self.qmp_file.readline())
            if "return" in answer:
                return answer
            check("error" not in answer, "QMP: %r" % answer)

    def keys(self, qcodes, down):
        events = [{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": q}}}
                  for q in qcodes]
        self.qmp_command({"execute": "input-send-event", "arguments": {"events": events}})
        time.sleep(0.05)

    def press(self, *qcodes):
        """The keys pressed in order and released in reverse: a chord."""
        for q in qcodes:
            self.keys([q], True)
        for q in reversed(qcodes):
            self.keys([q], False)

    def screen(self):
        """(rows of text, attribute bytes, cursor (col, row)) of tty1."""
        dump = self.run("od -An -tx1 -v /dev/vcsa1 | tr -d ' \\n'; echo")
        data = bytes.fromhex(dump.strip())
        check(len(data) == 4 + 2 * ROWS * COLS, "a screen of 80 x 25 from vcsa1: %d bytes" % len(data))
        rows_, cols_, x, y = data[:4]
        chars = data[4::2]
        text = [chars[r * COLS:(r + 1) * COLS].decode("latin-1") for r in range(ROWS)]
        return text, data[5::2], (x, y)

    def wait_screen(self, effect, what, timeout=WAIT):
        print("waiting:", what, flush=True)
        end = time.monotonic() + timeout
        while True:
            rows, attributes, cursor = self.screen()
            if effect(rows, None):
                return rows
            check(time.monotonic() < end, "%s: the screen is\n%s" % (what, "\n".join(rows)))
            time.sleep(0.3)

    def keyboard_mode(self):
        return self.run("/work/vt_probe kbmode /dev/tty1").strip()

    def click(self, button, col, row):
        """A press of `button` (0 left) and its release at once."""
        out = self.run("/work/vt_probe click /dev/tty1 %d %d %d" % (button, col, row))
        check(out.strip() == "", "the mouse report: " + out)


def wait_mode(m, modes, what):
    end = time.monotonic() + WAIT
    while m.keyboard_mode() not in modes:
        check(time.monotonic() < end, what)
        time.sleep(0.3)


def active_console(m):
    return m.run("cat /sys/class/tty/tty0/active").strip()


# The viewer's process id in the guest: the one of the program's name whose
# comm is quorel.
VIEWER = "$(for p in $(pidof quorel); do [ $(cat /proc/$p/comm) = quorel ] && echo $p; done)"

# The host's own tools that find processes by name, run in the guest beside
# busybox's: procps' pgrep (pkill's matching), psmisc's killall and the
# pidof of sysvinit (each under its own name, which it acts by).
HOST_FINDERS = {"pgrep": ["-x", "quorel"], "killall": ["-v", "-s", "0", "quorel"],
                "pidof": ["quorel"]}


def host_finders():
    found = {}
    for name in HOST_FINDERS:
        path = shutil.which(name)
        if path is None:
            print("note: no %s on the host; busybox's alone is asked" % name)
        else:
            found["host/" + name] = os.path.realpath(path)
    return found


def named_alone(m, finders):
    """Every finder by name finds the viewer and not its guardian."""
    viewer = m.run("echo " + VIEWER).strip()
    guardian = m.run("pidof quorel-guard").strip()
    check(viewer.isdigit() and guardian.isdigit(),
          "one viewer and one guardian: %r %r" % (viewer, guardian))
    check(m.run("cat /proc/%s/comm" % guardian).strip() == "quorel-guard",
          "the guardian runs under a name of its own")
    check(m.run("tr '\\0' ' ' </proc/%s/cmdline" % guardian).strip() == "quorel-guard",
          "the guardian's argv[0] is its own name")
    exe = m.run("readlink /proc/%s/exe" % guardian).strip()
    check(not exe.endswith("/quorel"), "the guardian runs the program's file: " + exe)
    # busybox's pidof matches as its killall does (find_pid_by_name).
    asked = {"busybox pidof": "busybox pidof quorel"}
    for name in finders:
        tool = name.split("/")[1]
        asked[name] = " ".join(["/work/" + name] + HOST_FINDERS[tool]) + " 2>&1"
    for what, command in asked.items():
        # psmisc's killall -v says "Killed quorel(PID) with signal 0".
        found = re.findall(r"\d+", re.sub(r"with signal \d+", "", m.run(command)))
        check(found == [viewer], "%s found %r, the viewer being %s and the guardian %s" %
              (what, found, viewer, guardian))


def main():
    if len(sys.argv) != 5:
        skip("usage: test_linux_console.py QUOREL VT_PROBE SOURCE_DIR KERNEL_DIR")
    quorel, probe, source, kernel_dir = sys.argv[1:]
    qemu, kernel, busybox = tools(kernel_dir)
    where = tempfile.mkdtemp(prefix="quorel-console-")
    library_dir, _ = keys.make_library(quorel)
    finders = host_finders()
    image = initramfs(where, busybox, dict({"quorel": quorel, "vt_probe": probe}, **finders),
                      library_dir)
    m = Machine(qemu, kernel, image, where)
    try:
        m.expect("@@READY", BOOT_TIMEOUT)
        m.connect_qmp()
        total = keys.TOTAL
        m.wait_screen(keys.both(keys.record(1, total), keys.row(BAR_ROW, keys.BAR)),
                              "the first frame", BOOT_TIMEOUT)
        check(m.keyboard_mode() == "mediumraw", "the keyboard read as key codes while it runs")

        # Alt+F2 and Alt+F3, which the console's keymap keeps for itself.
        m.press("alt", "f2")
        m.wait_screen(keys.detail(True), "Alt+F2: the detail view")
        m.press("alt", "f2")
        m.wait_screen(keys.detail(False), "Alt+F2 again: the detail view off")
        m.press("alt", "f3")
        m.wait_screen(keys.both(keys.record(1, 2 * total), keys.row(3, "_fputc")), "Alt+F3")
        m.press("alt", "f3")
        m.wait_screen(keys.record(1, total), "Alt+F3 again")
        m.press("down")
        m.wait_screen(keys.record(2, total), "Down")
        m.press("up")
        m.wait_screen(keys.record(1, total), "Up")

        # Held Alt: the Alt bar, from the key codes' presses and releases.
        m.keys(["alt"], True)
        m.wait_screen(keys.both(keys.row(BAR_ROW, ALT_BAR), keys.anywhere(ALT_HELP)), "Alt held")
        # A click on slot 2 with Alt held, as gpm reports it: Alt+F2.
        m.click(0, *SLOT2)
        m.wait_screen(keys.detail(True), "Alt+click on slot 2")
        m.keys(["alt"], False)
        m.wait_screen(keys.both(keys.row(BAR_ROW, keys.BAR), keys.nowhere(ALT_HELP)),
                      "Alt released")
        m.press("alt", "f2")
        m.wait_screen(keys.detail(False), "Alt+F2: the detail view off")
        # A plain click on slot 2: the info box.
        m.click(0, *SLOT2)
        m.wait_screen(keys.anywhere("More Info"), "a click on slot 2")
        m.press("ret")
        m.wait_screen(keys.nowhere("More Info"), "the info box closed")
        # The scroll bar, below its thumb and above it.
        m.click(0, *SCROLL_BAR_BELOW)
        m.wait_screen(keys.record(2, total), "a click on the scroll bar below the thumb")
        m.click(0, *SCROLL_BAR_ABOVE)
        m.wait_screen(keys.record(1, total), "a click on the scroll bar above the thumb")

        # Ctrl+Alt+F2 switches consoles as the keymap would; Ctrl+Alt+F1 on
        # tty2 (the kernel's keymap there) comes back.
        m.press("ctrl", "alt", "f2")
        end = time.monotonic() + WAIT
        while active_console(m) != "tty2":
            check(time.monotonic() < end, "Ctrl+Alt+F2: tty2 shown")
            time.sleep(0.3)
        m.press("ctrl", "alt", "f1")
        while active_console(m) != "tty1":
            check(time.monotonic() < end, "Ctrl+Alt+F1 on tty2: tty1 shown")
            time.sleep(0.3)
        # No modifier is left held by the releases that went to tty2.
        m.press("down")
        m.wait_screen(keys.both(keys.record(2, total), keys.row(BAR_ROW, keys.BAR)),
                      "Down after the switch")

        # Stopped (SIGTSTP) and continued: the keyboard given back for the
        # stop, and taken again after it.
        m.run("kill -TSTP " + VIEWER)
        wait_mode(m, ("xlate", "unicode"), "the keyboard given back for a stop")
        # The shell has the keyboard while the viewer is stopped: Enter there
        # has it continue the viewer in the foreground (fg).
        m.press("ret")
        wait_mode(m, ("mediumraw",), "the keyboard read as key codes again after the stop")
        m.press("up")
        m.wait_screen(keys.record(1, total), "Up after the stop")

        # Killed without a word: the guardian gives the keyboard back.
        named_alone(m, finders)
        m.run("kill -9 " + VIEWER)
        m.expect(r"@@QUIT 137", WAIT)
        wait_mode(m, ("xlate", "unicode"), "the keyboard mode given back after kill -9")
        m.press("h")
        m.press("i")
        m.press("ret")
        m.expect(r"@@TYPED hi\r?\n", WAIT)

        # Killed by its name (busybox's killall, as a user types it): the
        # guardian is passed by and gives the keyboard back.
        wait_mode(m, ("mediumraw",), "the keyboard taken again by the next run")
        m.wait_screen(keys.record(1, total), "the first frame again")
        named_alone(m, finders)
        m.run("killall -9 quorel")
        m.expect(r"@@QUIT 137", WAIT)
        wait_mode(m, ("xlate", "unicode"), "the keyboard mode given back after killall -9 quorel")
        m.press("o")
        m.press("k")
        m.press("ret")
        m.expect(r"@@TYPED ok\r?\n", WAIT)

        # The program again; quitting leaves blanks in 0x07, cursor top left.
        # The killed run's last frame still stands, so the new run is known
        # by the keyboard it takes (a key pressed before that is typed ahead
        # and dropped as the keyboard is taken).
        wait_mode(m, ("mediumraw",), "the keyboard taken again by the next run")
        m.wait_screen(keys.record(1, total), "the first frame again")
        m.press("esc")
        m.expect(r"@@QUIT 0", WAIT)
        rows, attributes, cursor = m.screen()
        check(all(r == " " * COLS for r in rows), "blanks after quitting:\n" + "\n".join(rows))
        check(all(a == BLANK_ATTRIBUTE for a in attributes),
              "attribute 0x07 everywhere after quitting: %r" % sorted(set(attributes)))
        check(cursor == (0, 0), "the cursor at the top left after quitting: %r" % (cursor,))
        check(m.keyboard_mode() in ("xlate", "unicode"), "the keyboard given back on quitting")
    finally:
        m.close()
        shutil.rmtree(where, ignore_errors=True)
        shutil.rmtree(library_dir, ignore_errors=True)
    print("ok: the Linux console")


main()
