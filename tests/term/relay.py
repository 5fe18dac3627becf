"""Runs a program on a pseudo-terminal of its own between it and the terminal
this runs in, and logs what the program writes, so a test can read the
screen a terminal emulator shows.

  relay.py LOG PROGRAM ARGS...

The program's pty is 80x25 whatever the window's size. Bytes pass both ways
unchanged; everything the program writes is also appended to LOG. LOG.env
gets WINDOWID as the terminal set it (empty when it did not), before the
program starts, LOG.pid the program's process id; LOG.rc gets its exit code
when it ends.
"""
import os
import pty
import select
import struct
import sys
import termios
import tty
import fcntl

log_path, argv = sys.argv[1], sys.argv[2:]
with open(log_path + ".env", "w") as f:
    f.write(os.environ.get("WINDOWID", ""))

pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    try:
        os.execvp(argv[0], argv)
    finally:
        os._exit(127)

with open(log_path + ".pid", "w") as f:
    f.write(str(pid))
saved = termios.tcgetattr(0)
tty.setraw(0)
log = open(log_path, "ab", buffering=0)
try:
    while True:
        ready, _, _ = select.select([0, master], [], [])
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
            os.write(master, data)
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
_, status = os.waitpid(pid, 0)
with open(log_path + ".rc", "w") as f:
    f.write(str(os.waitstatus_to_exitcode(status)))
