"""Runs a program on a pseudo-terminal of its own between it and the terminal
this runs in, and logs what the program writes, so a test can read the
screen a terminal emulator shows.

  relay.py [--follow] LOG PROGRAM ARGS...

The program's pty is 80x25 whatever the window's size. Bytes pass both ways
unchanged; everything the program writes is also appended to LOG, what the
terminal sends to LOG.in. LOG.env gets WINDOWID as the terminal set it
(empty when it did not), LOG.term its TERM, COLORTERM and window size in
cells ("COLSxROWS"), a line each, before the program starts; LOG.pid the
program's process id; LOG.rc its exit code when it ends.

--follow: the program starts when the window is 80x25 or larger (or ten
seconds have passed); a later change of the window's size is passed on to
the program, and each new size appended to LOG.term;
and when the program has ended, the terminal is asked for the modes a
full-screen program changes (DECRQM, the kitty keyboard flags, then a
primary device attributes request, which every terminal answers), and
what it sends then (the answers, and any key or mouse report) goes to
LOG.after, for ten seconds or until the terminal closes.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import tty

follow = sys.argv[1] == "--follow"
log_path, argv = sys.argv[1 + follow], sys.argv[2 + follow:]


def window_size():
    rows, cols = struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))[:2]
    return cols, rows


with open(log_path + ".term", "w") as f:
    f.write("%s\n%s\n%dx%d\n" % ((os.environ.get("TERM", ""), os.environ.get("COLORTERM", "")) +
                                  window_size()))
with open(log_path + ".env", "w") as f:
    f.write(os.environ.get("WINDOWID", ""))
if follow:
    # A window smaller than 80x25 is given ten seconds to grow.
    end, size = time.monotonic() + 10, window_size()
    while (size[0] < 80 or size[1] < 25) and time.monotonic() < end:
        time.sleep(0.05)
        if window_size() != size:
            size = window_size()
            with open(log_path + ".term", "a") as f:
                f.write("%dx%d\n" % size)

pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    try:
        os.execvp(argv[0], argv)
    finally:
        os._exit(127)


def pass_size(*_):
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    rows, cols = struct.unpack("HHHH", size)[:2]
    with open(log_path + ".term", "a") as f:
        f.write("%dx%d\n" % (cols, rows))


if follow:
    signal.signal(signal.SIGWINCH, pass_size)

with open(log_path + ".pid", "w") as f:
    f.write(str(pid))
saved = termios.tcgetattr(0)
tty.setraw(0)
log = open(log_path, "ab", buffering=0)
typed = open(log_path + ".in", "ab", buffering=0)
try:
    while True:
        try:
            ready, _, _ = select.select([0, master], [], [])
        except InterruptedError:
            continue
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            log.write(data)
            os.write(1, data)
        if 0 in ready:
            data = os.read(0, 65536)
            if not data:
                break
            typed.write(data)
            os.write(master, data)
    _, status = os.waitpid(pid, 0)
    with open(log_path + ".rc", "w") as f:
        f.write(str(os.waitstatus_to_exitcode(status)))
    if follow:
        modes = (1049, 25, 7, 1000, 1002, 1003, 1006, 1004, 2004, 2026)
        os.write(1, b"".join(b"\x1b[?%d$p" % m for m in modes) + b"\x1b[?u\x1b[c")
        after = open(log_path + ".after", "ab", buffering=0)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            ready, _, _ = select.select([0], [], [], max(0.0, end - time.monotonic()))
            if ready:
                data = os.read(0, 4096)
                if not data:
                    break
                after.write(data)
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
